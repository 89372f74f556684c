#pragma once
// Delayed work on the main thread. The system scheduler uses Qt timers;
// tests install a ManualTime and move time forward themselves.
#include <QtGlobal>

#include <chrono>
#include <functional>

namespace platform {

class Scheduler {
public:
    using TaskId = quint64;

    virtual ~Scheduler() = default;
    // Runs the task once on the main thread after the delay. Safe from any
    // thread. Ids are never 0, so 0 can mean "nothing scheduled".
    virtual TaskId schedule(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // A cancelled task never runs; unknown or finished ids are ignored.
    virtual void cancel(TaskId id) = 0;

    static Scheduler& shared();
    // nullptr restores the system scheduler.
    static void setShared(Scheduler* scheduler);
};

} // namespace platform
