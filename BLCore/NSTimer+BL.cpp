/*
 * Each helper checks the timer for null and validity, then moves its next firing date or
 * invalidates it. Times are milliseconds on the shared platform clock.
 */
#include "BLCore/NSTimer+BL.h"

#include "platform/Clock.h"
#include "platform/Timer.h"

#include <cmath>

namespace BLTimer {

void pauseTimer(platform::Timer* timer)
{
    if (timer && timer->isValid())
        timer->setFireDateMs(platform::Timer::kDistantFuture);
}

void resumeTimer(platform::Timer* timer)
{
    if (timer && timer->isValid())
        timer->setFireDateMs(platform::Clock::shared().nowMs());
}

void resumeTimerAfterTimeInterval(platform::Timer* timer, double seconds)
{
    if (timer && timer->isValid())
        timer->setFireDateMs(platform::Clock::shared().nowMs() + std::llround(seconds * 1000.0));
}

void stopTimer(platform::Timer* timer)
{
    if (timer && timer->isValid())
        timer->invalidate();
}

} // namespace BLTimer
