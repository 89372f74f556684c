/*
 * Provides the default Scheduler, built on single-shot Qt timers on the application object, and
 * the process-wide switch through which tests install another. Tasks live in a map keyed by id
 * under a mutex; the timer carries only the id, so cancel just removes the entry and a timer
 * firing for a missing id does nothing.
 */
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

class SystemScheduler final : public Scheduler {
public:
    TaskId schedule(std::chrono::milliseconds delay, std::function<void()> task) override
    {
        auto* app = QCoreApplication::instance();
        // With no application object or an empty task nothing is scheduled and 0 is returned.
        if (!app || !task)
            return 0;
        TaskId id;
        {
            std::lock_guard lock(m_mutex);
            // Ids start at 1 and only grow, so 0 is never handed out.
            id = ++m_lastId;
            m_tasks.emplace(id, std::move(task));
        }
        // Timers belong to the main thread, so from elsewhere the timer is
        // made there.
        auto startTimer = [this, id, delay, app] {
            QTimer::singleShot(delay, Qt::PreciseTimer, app, [this, id] { run(id); });
        };
        if (QThread::currentThread() == app->thread())
            startTimer();
        else
            QMetaObject::invokeMethod(app, startTimer, Qt::QueuedConnection);
        return id;
    }

    void cancel(TaskId id) override
    {
        // Declared before the lock, the dropped task is destroyed after the mutex is released, so
        // a destructor of its captures may schedule or cancel without deadlocking.
        std::function<void()> dropped;
        std::lock_guard lock(m_mutex);
        auto it = m_tasks.find(id);
        if (it != m_tasks.end()) {
            dropped = std::move(it->second);
            m_tasks.erase(it);
        }
    }

private:
    void run(TaskId id)
    {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_tasks.find(id);
            if (it == m_tasks.end())
                return;
            task = std::move(it->second);
            m_tasks.erase(it);
        }
        // Removed from the map before it runs, the task runs once, and outside the lock so it may
        // schedule or cancel.
        task();
    }

    std::mutex m_mutex;
    TaskId m_lastId = 0;
    std::unordered_map<TaskId, std::function<void()>> m_tasks;
};

SystemScheduler g_systemScheduler;
std::atomic<Scheduler*> g_sharedScheduler{nullptr};

} // namespace

Scheduler& Scheduler::shared()
{
    Scheduler* scheduler = g_sharedScheduler.load();
    // With nothing installed the system scheduler is used.
    return scheduler ? *scheduler : g_systemScheduler;
}

void Scheduler::setShared(Scheduler* scheduler)
{
    g_sharedScheduler.store(scheduler);
}

} // namespace platform
