// What one link may ask of a hub: a burst at once, then a steady rate, in
// requests or in bytes, on the caller's clock.
#include "devserver/RequestBudget.h"

#include <gtest/gtest.h>

using devserver::RequestBudget;

namespace {

// How many of `count` requests made at the same moment the budget takes.
int taken(RequestBudget& budget, int count, qint64 nowMs)
{
    int yes = 0;
    for (int i = 0; i < count; ++i)
        yes += budget.take(nowMs) ? 1 : 0;
    return yes;
}

} // namespace

TEST(RequestBudget, TakesABurstThenRefillsAtItsRate)
{
    RequestBudget budget(10, 50);
    struct Step {
        qint64 atMs;
        int asked;
        int taken;
    };
    const Step steps[] = {
        {1000, 15, 10},  // the burst, no more
        {1010, 1, 0},    // half a request refilled
        {1020, 1, 1},    // one
        {1120, 10, 5},   // 100 ms: five
        {1120, 1, 0},
        {9000, 20, 10},  // a long pause refills the burst, not more
        {8000, 1, 0},    // a clock stepping back refills nothing
        {9020, 1, 1},
    };
    for (const Step& step : steps)
        EXPECT_EQ(taken(budget, step.asked, step.atMs), step.taken) << "at " << step.atMs;
}

TEST(RequestBudget, TakesWholeCostsOrNothing)
{
    RequestBudget bytes(1000, 100);
    EXPECT_TRUE(bytes.take(0, 600));
    EXPECT_FALSE(bytes.take(0, 600)) << "400 left";
    EXPECT_TRUE(bytes.take(0, 400)) << "nothing was taken by the refusal";
    EXPECT_FALSE(bytes.take(1000, 101));
    EXPECT_TRUE(bytes.take(1000, 100));
}
