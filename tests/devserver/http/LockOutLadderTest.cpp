// Lock-outs that last minutes and grow while the abuse goes on, on the
// ladder's own clock.
#include "devserver/LockOutLadder.h"

#include <gtest/gtest.h>

using devserver::LockOutLadder;

namespace {

// The ladder works in epoch milliseconds, so every duration here is a count of milliseconds.
constexpr qint64 kMinute = 60 * 1000;
// A fixed origin that each test passes as the ladder's clock, so no result depends on wall time.
constexpr qint64 kStart = 1'000'000'000'000;
// Three events within 60 minutes lock the key for 10 minutes. The tests below show the lock
// doubling up to 40 minutes, and a quiet stretch of 120 minutes starting the ladder over.
const LockOutLadder::Steps kSteps{3, 60 * kMinute, 10 * kMinute, 40 * kMinute, 120 * kMinute};

// Spends the key's allowance at nowMs; how long it is then locked.
qint64 spend(LockOutLadder& ladder, qint64 nowMs)
{
    // All allowance events share one instant, so they all lie in the window when the lock is read
    // at that same instant.
    for (int i = 0; i < kSteps.allowance; ++i)
        ladder.record("k", nowMs);
    return ladder.lockedForMs("k", nowMs);
}

} // namespace

TEST(LockOutLadder, LocksOnceTheAllowanceIsSpentInTheWindow)
{
    LockOutLadder ladder(kSteps);
    ladder.record("k", kStart);
    ladder.record("k", kStart + 30 * kMinute);
    // Two events within 30 minutes are one short of the allowance of three.
    EXPECT_EQ(ladder.lockedForMs("k", kStart + 30 * kMinute), 0);
    // At 61 minutes the event at kStart is more than 60 minutes old, so only the events at 30 and
    // 61 minutes count.
    ladder.record("k", kStart + 61 * kMinute);
    EXPECT_EQ(ladder.lockedForMs("k", kStart + 61 * kMinute), 0) << "the first event has left the window";
    ladder.record("k", kStart + 62 * kMinute);
    // The events at 30, 61 and 62 minutes all lie within 60 minutes, which spends the allowance
    // and gives the first lock of 10 minutes.
    EXPECT_EQ(ladder.lockedForMs("k", kStart + 62 * kMinute), 10 * kMinute);
    // lockedForMs returns the time left: the lock began at 62 minutes, so at 70 minutes 10 − 8 = 2
    // minutes remain.
    EXPECT_EQ(ladder.lockedForMs("k", kStart + 70 * kMinute), 2 * kMinute);
    EXPECT_EQ(ladder.lockedForMs("other", kStart + 62 * kMinute), 0);
}

TEST(LockOutLadder, EachFurtherLockOutDoublesUpToTheLongestAndAQuietStretchStartsAgain)
{
    LockOutLadder ladder(kSteps);
    qint64 now = kStart;
    // Lock lengths in minutes for four lock-outs in a row: 10, doubled to 20, doubled to the
    // longest 40, then held at 40.
    for (const qint64 expected : {10, 20, 40, 40}) {
        const qint64 locked = spend(ladder, now);
        EXPECT_EQ(locked, expected * kMinute);
        ladder.record("k", now + 1);
        EXPECT_EQ(ladder.lockedForMs("k", now + 1), locked - 1) << "events during a lock-out do not lock again";
        // The next spend falls exactly as this lock ends, leaving no quiet gap between lock-outs.
        now += locked;
    }
    // The gap since the last lock ended is 119 minutes, one short of 120, so the ladder stays at
    // its top rung.
    EXPECT_EQ(spend(ladder, now + 119 * kMinute), 40 * kMinute) << "not quiet long enough";
    EXPECT_EQ(spend(ladder, now + 119 * kMinute + 40 * kMinute + 120 * kMinute), 10 * kMinute) << "after a quiet stretch";
}

TEST(LockOutLadder, AKeyStaysSpentWhileItsWindowHoldsTheAllowance)
{
    LockOutLadder ladder(kSteps);
    const qint64 locked = spend(ladder, kStart);
    // At kStart + 10 minutes the three events at kStart are still inside the 60-minute window, so
    // a fourth event locks again on the next rung.
    ladder.record("k", kStart + locked);
    EXPECT_EQ(ladder.lockedForMs("k", kStart + locked), 20 * kMinute) << "one event after the lock-out locks again";
    // One millisecond past the window measured from the last event, so every earlier event has
    // left it.
    const qint64 drained = kStart + locked + kSteps.windowMs + 1;
    for (int i = 0; i < kSteps.allowance - 1; ++i)
        ladder.record("k", drained);
    EXPECT_EQ(ladder.lockedForMs("k", drained), 0) << "the window has let go of the spent events";
    ladder.record("k", drained);
    // The previous lock ended at kStart + 30 minutes, only about 40 minutes before, which is no
    // quiet stretch, so the rung doubles from 20 to 40.
    EXPECT_EQ(ladder.lockedForMs("k", drained), 40 * kMinute);
}

TEST(LockOutLadder, ForgivenOrTakenBackEventsCountTowardsNoLockOut)
{
    LockOutLadder ladder(kSteps);
    ladder.record("k", kStart);
    ladder.record("k", kStart);
    // forgetLatest drops the second event, so the three records count as two.
    ladder.forgetLatest("k");
    ladder.record("k", kStart);
    EXPECT_EQ(ladder.lockedForMs("k", kStart), 0) << "one event was taken back";
    // forgive at kStart clears the counted events; only the two at kStart + 1 count after it.
    ladder.forgive("k", kStart);
    ladder.record("k", kStart + 1);
    ladder.record("k", kStart + 1);
    EXPECT_EQ(ladder.lockedForMs("k", kStart + 1), 0) << "the first two were forgiven";
    EXPECT_TRUE(ladder.hasEventWithin("k", kStart + 1));
    // An event exactly windowMs old is no longer within the window.
    EXPECT_FALSE(ladder.hasEventWithin("k", kStart + 1 + kSteps.windowMs));
    EXPECT_FALSE(ladder.hasEventWithin("other", kStart));

    // With the two at kStart + 1, this third event locks the key for 10 minutes. The forgive at
    // kStart + 3 falls inside that lock, and the test shows it clears nothing.
    ladder.record("k", kStart + 2);
    ladder.forgive("k", kStart + 3);
    ladder.record("k", kStart + kSteps.firstLockMs + 2);
    EXPECT_EQ(ladder.lockedForMs("k", kStart + kSteps.firstLockMs + 2), 2 * kSteps.firstLockMs)
        << "no forgiving while locked: the key is still spent";
}

TEST(LockOutLadder, AFullTableForgetsItsStalestKeyInsteadOfRefusingNewOnes)
{
    // The second argument caps the table at two keys.
    LockOutLadder ladder(kSteps, 2);
    spend(ladder, kStart);
    ladder.record("b", kStart + 1);
    EXPECT_GT(ladder.lockedForMs("k", kStart + 2), 0);
    // A third key is stored by evicting the key whose latest event is oldest: k at kStart, rather
    // than b at kStart + 1. k's lock goes with it.
    ladder.record("c", kStart + 2);
    EXPECT_EQ(ladder.keyCount(), 2);
    EXPECT_EQ(ladder.lockedForMs("k", kStart + 3), 0) << "k had the oldest latest event: forgotten";
    EXPECT_TRUE(ladder.hasEventWithin("b", kStart + 3));
}
