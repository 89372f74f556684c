/*
 * Implements the test clock and scheduler. Tasks sit in a map keyed by due time and id. advance()
 * takes the earliest due task, sets the clock to its time and runs it with the mutex released,
 * repeating until no task is due by the target.
 */
#include "platform/ManualTime.h"

namespace platform {

ManualTime::ManualTime(qint64 startMs)
    : m_now(startMs)
{
    // From here until destruction, this object is the shared clock and scheduler; the destructor
    // resets both to null.
    Clock::setShared(this);
    Scheduler::setShared(this);
}

ManualTime::~ManualTime()
{
    Clock::setShared(nullptr);
    Scheduler::setShared(nullptr);
}

qint64 ManualTime::nowMs() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

Scheduler::TaskId ManualTime::schedule(std::chrono::milliseconds delay, std::function<void()> task)
{
    // An empty task is not stored and gets id 0.
    if (!task)
        return 0;
    std::lock_guard lock(m_mutex);
    const TaskId id = ++m_lastId;
    // A negative delay counts as zero, so the task is due at the current time.
    m_tasks.emplace(std::make_pair(m_now + std::max<qint64>(0, delay.count()), id), std::move(task));
    return id;
}

void ManualTime::cancel(TaskId id)
{
    std::lock_guard lock(m_mutex);
    // The map is ordered by time, not by id, so cancelling scans it; an unknown id changes
    // nothing.
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if (it->first.second == id) {
            m_tasks.erase(it);
            return;
        }
    }
}

void ManualTime::advance(std::chrono::milliseconds by)
{
    qint64 target;
    {
        std::lock_guard lock(m_mutex);
        // The target is fixed at the start, so a task scheduled by a running task still runs in
        // this call if it falls due by the target. For example, advance(100 ms) from 0 runs a task
        // due at 50; if that task schedules another 30 ms later, the new one runs at 80.
        target = m_now + by.count();
    }
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            auto first = m_tasks.begin();
            if (first == m_tasks.end() || first->first.first > target) {
                m_now = target;
                return;
            }
            m_now = first->first.first;
            task = std::move(first->second);
            m_tasks.erase(first);
        }
        // The task runs outside the lock so that it can schedule, cancel or read the clock without
        // deadlocking on the non-recursive mutex.
        task();
    }
}

void ManualTime::setNowMs(qint64 ms)
{
    std::lock_guard lock(m_mutex);
    m_now = ms;
}

int ManualTime::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_tasks.size());
}

} // namespace platform
