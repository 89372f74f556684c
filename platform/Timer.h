#pragma once
// A timer in the shape of the platform's: a callback fired once or
// repeatedly on the main thread, with a movable next fire date (pause by
// moving it to the distant future, resume by moving it to now) and
// invalidation. It runs on the shared Scheduler and reads the shared Clock,
// so tests drive it with a ManualTime instead of waiting.
//
// Main thread only. The owner holds the timer; destroying it invalidates
// it, also from inside its own callback.
#include <QtGlobal>

#include <functional>
#include <limits>
#include <memory>

namespace platform {

class Timer {
public:
    using Callback = std::function<void(Timer&)>;

    // A fire date that never comes.
    static constexpr qint64 kDistantFuture = std::numeric_limits<qint64>::max();

    // A valid timer whose first firing is one interval from now.
    static std::unique_ptr<Timer> scheduledTimer(double intervalSeconds, bool repeats, Callback callback);

    // A valid timer that waits for setFireDateMs() or fire().
    Timer(double intervalSeconds, bool repeats, Callback callback);
    ~Timer();

    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Runs the callback now. A repeating timer keeps its schedule; a
    // one-shot timer is invalid afterwards.
    void fire();
    // The timer never fires again.
    void invalidate();
    bool isValid() const;

    double timeInterval() const { return m_intervalMs / 1000.0; }
    bool repeats() const { return m_repeats; }

    // Milliseconds since 1970 on the shared clock; kDistantFuture while
    // paused. Setting a date in the past fires at the next turn.
    qint64 fireDateMs() const;
    void setFireDateMs(qint64 ms);

private:
    struct State;
    void arm();
    static void onDue(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
    qint64 m_intervalMs;
    bool m_repeats;
};

} // namespace platform
