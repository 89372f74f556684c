#pragma once
// A clock and scheduler for tests. While it exists it is the shared clock
// and scheduler; time moves only when the test calls advance(), which runs
// every task that falls due, in time order, on the calling thread.
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <map>
#include <mutex>
#include <utility>

namespace platform {

class ManualTime final : public Clock, public Scheduler {
public:
    // 2026-03-01 12:00:00 UTC unless the test names a start.
    explicit ManualTime(qint64 startMs = 1772366400000);
    ~ManualTime() override;

    ManualTime(const ManualTime&) = delete;
    ManualTime& operator=(const ManualTime&) = delete;

    qint64 nowMs() const override;
    TaskId schedule(std::chrono::milliseconds delay, std::function<void()> task) override;
    void cancel(TaskId id) override;

    void advance(std::chrono::milliseconds by);
    void setNowMs(qint64 ms); // jumps without running tasks
    int pendingCount() const;

private:
    mutable std::mutex m_mutex;
    qint64 m_now;
    TaskId m_lastId = 0;
    // Ordered by due time, then by the order of scheduling.
    std::map<std::pair<qint64, TaskId>, std::function<void()>> m_tasks;
};

} // namespace platform
