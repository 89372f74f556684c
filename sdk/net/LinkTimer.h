#pragma once
// A single-shot timer of a link's thread, for the wait before the link's
// next try. It runs on the thread's own Qt timer, since the platform's
// timers belong to the main thread. Given a scheduler instead (a test's
// ManualTime), it waits on that scheduler's time and posts the task back
// to its thread when the wait is over, so a test moves the link's waits
// with its clock.
//
// Lifetime and threads: made, used and destroyed on the link's thread. A
// scheduler given must outlive it and must not run its tasks while the
// timer is being destroyed (a test does both from its one thread).
#include "platform/Scheduler.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace sdk::net {

class LinkTimer : public QObject {
public:
    // No scheduler: the thread's own Qt timer.
    explicit LinkTimer(platform::Scheduler* scheduler = nullptr);
    ~LinkTimer() override;

    LinkTimer(const LinkTimer&) = delete;
    LinkTimer& operator=(const LinkTimer&) = delete;

    // Runs the task once after the wait; replaces a task still waiting.
    void start(std::chrono::milliseconds wait, std::function<void()> task);
    void stop();
    bool isActive() const { return m_active; }

private:
    void fire(quint64 round);

    platform::Scheduler* const m_scheduler;
    QTimer m_timer;
    std::function<void()> m_task;
    platform::Scheduler::TaskId m_scheduled = 0;
    // Each start is a round; a scheduler's task of an earlier one is stale.
    quint64 m_round = 0;
    bool m_active = false;
};

} // namespace sdk::net
