/*
 * Runs one task after a wait on the owner's thread, through a single-shot QTimer or through a
 * scheduler whose callback is posted back here. Each start bumps the round, and stop clears the
 * task, so fire ignores callbacks of an earlier start or a stopped timer.
 */
#include "sdk/net/LinkTimer.h"

#include <QMetaObject>
#include <QPointer>

namespace sdk::net {

LinkTimer::LinkTimer(platform::Scheduler* scheduler) : m_scheduler(scheduler)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { fire(m_round); });
}

LinkTimer::~LinkTimer()
{
    stop();
}

void LinkTimer::start(std::chrono::milliseconds wait, std::function<void()> task)
{
    stop();
    const quint64 round = ++m_round;
    m_task = std::move(task);
    m_active = true;
    if (!m_scheduler) {
        m_timer.start(wait);
        return;
    }
    // The scheduler runs the task on its own thread: back to ours.
    QPointer<LinkTimer> self(this);
    m_scheduled = m_scheduler->schedule(wait, [self, round] {
        if (LinkTimer* timer = self.data())
            QMetaObject::invokeMethod(timer, [self, round] {
                if (self)
                    self->fire(round);
            }, Qt::QueuedConnection);
    });
}

void LinkTimer::stop()
{
    m_timer.stop();
    if (m_scheduler && m_scheduled != 0)
        m_scheduler->cancel(m_scheduled);
    m_scheduled = 0;
    m_task = nullptr;
    m_active = false;
}

void LinkTimer::fire(quint64 round)
{
    // Example: start, stop, start leaves round 2, so a queued callback carrying round 1 returns
    // here.
    if (!m_active || round != m_round)
        return;
    m_active = false;
    m_scheduled = 0;
    // The task may start the timer again.
    auto task = std::move(m_task);
    m_task = nullptr;
    if (task)
        task();
}

} // namespace sdk::net
