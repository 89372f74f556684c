#pragma once
// One pending task on the shared Scheduler, owned: scheduling again
// replaces it, and it is cancelled when the owner goes. It knows whether
// its task is still pending even when the scheduler it went to is gone (a
// test's ManualTime), so it never cancels through a dead scheduler or
// cancels another scheduler's task with the same id. Main thread only.
#include "platform/Scheduler.h"

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class ScheduledTask {
public:
    ScheduledTask() = default;
    ~ScheduledTask() { cancel(); }
    ScheduledTask(const ScheduledTask&) = delete;
    ScheduledTask& operator=(const ScheduledTask&) = delete;

    void schedule(std::chrono::milliseconds delay, std::function<void()> task)
    {
        cancel();
        auto token = std::make_shared<char>(0);
        m_token = token;
        m_scheduler = &Scheduler::shared();
        m_id = m_scheduler->schedule(delay, [token, task = std::move(task)] {
            if (task)
                task();
        });
    }

    void cancel()
    {
        if (!m_token.expired() && m_scheduler)
            m_scheduler->cancel(m_id);
        m_token.reset();
        m_scheduler = nullptr;
        m_id = 0;
    }

    // True until the task has run, was cancelled, or its scheduler is gone.
    bool isPending() const { return !m_token.expired(); }

private:
    Scheduler* m_scheduler = nullptr;
    Scheduler::TaskId m_id = 0;
    std::weak_ptr<void> m_token;
};

} // namespace platform
