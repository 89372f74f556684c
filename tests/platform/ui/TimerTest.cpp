/*
 * Checks Timer scheduling against a ManualTime clock. The tests cover one-shot and repeating
 * firing, invalidation, and pausing through a distant fire date. They also cover an immediate
 * fire(), and destroying the timer both inside its callback and before it is due.
 */
#include "platform/Clock.h"
#include "platform/ManualTime.h"
#include "platform/Timer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::Timer;

TEST(Timer, OneShotFiresOnceAfterItsIntervalAndIsThenInvalid)
{
    platform::ManualTime time;
    int fired = 0;
    auto timer = Timer::scheduledTimer(2.0, false, [&](Timer&) { ++fired; });
    // The timer fires at exactly 2 s; 1999 ms is one short.
    time.advance(1999ms);
    EXPECT_EQ(fired, 0);
    time.advance(1ms);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
    time.advance(10s);
    EXPECT_EQ(fired, 1);
}

TEST(Timer, RepeatingTimerFiresEveryIntervalUntilInvalidated)
{
    platform::ManualTime time;
    int fired = 0;
    auto timer = Timer::scheduledTimer(1.0, true, [&](Timer&) { ++fired; });
    // Five seconds of a 1 s repeat give fires at 1, 2, 3, 4 and 5 s.
    time.advance(5s);
    EXPECT_EQ(fired, 5);
    timer->invalidate();
    time.advance(5s);
    EXPECT_EQ(fired, 5);
}

TEST(Timer, PausedTimerWaitsUntilItsFireDateMovesBack)
{
    platform::ManualTime time;
    int fired = 0;
    auto timer = Timer::scheduledTimer(1.0, true, [&](Timer&) { ++fired; });
    // A fire date of kDistantFuture holds the timer without invalidating it.
    timer->setFireDateMs(Timer::kDistantFuture);
    time.advance(10s);
    EXPECT_EQ(fired, 0);
    // Moving the date back to now plus 3000 ms resumes it: the first fire comes at 3000 ms, then
    // one every 1 s.
    timer->setFireDateMs(platform::Clock::shared().nowMs() + 3000);
    time.advance(2999ms);
    EXPECT_EQ(fired, 0);
    time.advance(1ms);
    EXPECT_EQ(fired, 1);
    time.advance(1s);
    EXPECT_EQ(fired, 2);
}

TEST(Timer, FireRunsTheCallbackAtOnceAndKeepsARepeatingSchedule)
{
    platform::ManualTime time;
    int fired = 0;
    auto timer = Timer::scheduledTimer(1.0, true, [&](Timer&) { ++fired; });
    time.advance(500ms);
    // fire() at 500 ms calls back immediately. The scheduled fire at 1000 ms still comes, so the
    // manual call did not move the schedule.
    timer->fire();
    EXPECT_EQ(fired, 1);
    time.advance(500ms);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(timer->isValid());
}

TEST(Timer, OwnerMayDestroyTheTimerInsideItsCallback)
{
    platform::ManualTime time;
    std::unique_ptr<Timer> timer;
    int fired = 0;
    timer = Timer::scheduledTimer(1.0, true, [&](Timer&) {
        ++fired;
        // Destroying the timer from inside its own callback stops it: three seconds bring only the
        // first fire.
        timer.reset();
    });
    time.advance(3s);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timer, nullptr);
}

TEST(Timer, DestroyedTimerNeverFires)
{
    platform::ManualTime time;
    int fired = 0;
    {
        auto timer = Timer::scheduledTimer(1.0, false, [&](Timer&) { ++fired; });
    }
    time.advance(2s);
    EXPECT_EQ(fired, 0);
    // A timer destroyed before it is due leaves nothing pending on the clock.
    EXPECT_EQ(time.pendingCount(), 0);
}
