#include "platform/Timer.h"

#include "platform/Clock.h"
#include "platform/ScheduledTask.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform {

// What the scheduled task needs, kept apart from the Timer so that the
// owner may destroy the Timer inside its own callback.
struct Timer::State {
    Timer* owner = nullptr;
    Callback callback;
    bool valid = true;
    qint64 fireDate = kDistantFuture;
    ScheduledTask task;

    void cancelTask() { task.cancel(); }
};

std::unique_ptr<Timer> Timer::scheduledTimer(double intervalSeconds, bool repeats, Callback callback)
{
    auto timer = std::make_unique<Timer>(intervalSeconds, repeats, std::move(callback));
    timer->setFireDateMs(Clock::shared().nowMs() + timer->m_intervalMs);
    return timer;
}

Timer::Timer(double intervalSeconds, bool repeats, Callback callback)
    : m_state(std::make_shared<State>())
    // A repeating timer of 0 would spin; the platform's floor is 0.1 ms.
    , m_intervalMs(std::max<qint64>(repeats ? 1 : 0, qint64(std::llround(std::max(0.0, intervalSeconds) * 1000.0))))
    , m_repeats(repeats)
{
    m_state->owner = this;
    m_state->callback = std::move(callback);
}

Timer::~Timer()
{
    invalidate();
    m_state->owner = nullptr;
}

void Timer::fire()
{
    if (!m_state->valid)
        return;
    auto state = m_state; // survives the owner's destruction inside the callback
    if (state->callback)
        state->callback(*this);
    if (!m_repeats && state->owner)
        invalidate();
}

void Timer::invalidate()
{
    m_state->valid = false;
    m_state->cancelTask();
    m_state->callback = nullptr;
}

bool Timer::isValid() const
{
    return m_state->valid;
}

qint64 Timer::fireDateMs() const
{
    return m_state->fireDate;
}

void Timer::setFireDateMs(qint64 ms)
{
    if (!m_state->valid)
        return;
    m_state->fireDate = ms;
    arm();
}

void Timer::arm()
{
    m_state->cancelTask();
    if (m_state->fireDate == kDistantFuture)
        return;
    const qint64 delay = std::max<qint64>(0, m_state->fireDate - Clock::shared().nowMs());
    std::weak_ptr<State> weak = m_state;
    m_state->task.schedule(std::chrono::milliseconds(delay), [weak] {
        if (auto state = weak.lock())
            onDue(state);
    });
}

void Timer::onDue(const std::shared_ptr<State>& state)
{
    if (!state->valid || !state->owner)
        return;
    Timer* timer = state->owner;
    const qint64 firedFor = state->fireDate;
    if (timer->m_repeats) {
        // Like the platform, firings missed while busy are skipped rather
        // than run in a burst.
        const qint64 now = Clock::shared().nowMs();
        const qint64 interval = timer->m_intervalMs;
        qint64 next = firedFor + interval;
        if (next <= now)
            next = now + interval - ((now - firedFor) % interval);
        state->fireDate = next;
        timer->arm();
    }
    auto callback = state->callback; // the callback may replace or drop itself
    if (callback)
        callback(*timer);
    if (state->owner && !timer->m_repeats && state->fireDate == firedFor)
        timer->invalidate();
}

} // namespace platform
