// The waits of a link between its tries at a lost service: the schedule,
// the jitter's band, and the count starting over once the link is back.
#include "sdk/net/ReconnectBackoff.h"

#include <QSet>
#include <gtest/gtest.h>

using sdk::net::ReconnectBackoff;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kStartMs = 1772366400000;

// The tries an outage of `minutes` gets in each minute, each wait drawn at
// `random`.
QList<int> triesPerMinute(double random, int minutes)
{
    ReconnectBackoff backoff([random] { return random; });
    QList<int> tries(minutes, 0);
    for (qint64 now = kStartMs + backoff.nextWait(kStartMs).count(); now < kStartMs + minutes * 60000;
         now += backoff.nextWait(now).count())
        ++tries[(now - kStartMs) / 60000];
    return tries;
}

} // namespace

TEST(ReconnectBackoff, WaitsDoubleFromAQuarterSecondToSecondsAndToHalfAMinuteOnceAnOutageLastsAMinute)
{
    struct Row {
        int triesSoFar;
        std::chrono::milliseconds lasted;
        std::chrono::milliseconds longest;
    };
    const Row rows[] = {
        {0, 0ms, 250ms},      {1, 250ms, 500ms},    {2, 750ms, 1s},       {3, 2s, 2s},
        {4, 4s, 4s},          {5, 8s, 4s},          {20, 59999ms, 4s},    {20, 1min, 30s},
        {5, 1min, 8s},        {7, 2min, 30s},       {1000, 1h, 30s},      {0, -5s, 250ms},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ReconnectBackoff::longestWait(row.triesSoFar, row.lasted), row.longest)
            << "after " << row.triesSoFar << " tries, " << row.lasted.count() << " ms into the outage";
}

TEST(ReconnectBackoff, AnOutageIsTriedQuicklyInItsFirstMinuteAndAFewTimesAMinuteAfter)
{
    // Drawn at the bottom of the band (the most tries) and at the top.
    for (double random : {0.0, 0.999999}) {
        const QList<int> tries = triesPerMinute(random, 5);
        EXPECT_GE(tries[0], 15) << "drawn at " << random;
        for (int minute = 1; minute < 5; ++minute) {
            EXPECT_GE(tries[minute], 2) << "drawn at " << random << ", minute " << minute + 1;
            EXPECT_LE(tries[minute], 4) << "drawn at " << random << ", minute " << minute + 1;
        }
    }
    // A blip is tried four times in its first four seconds, at the slowest.
    ReconnectBackoff backoff([] { return 0.999999; });
    std::chrono::milliseconds waited{0};
    for (int i = 0; i < 4; ++i)
        waited += backoff.nextWait(kStartMs + waited.count());
    EXPECT_LE(waited, 4s);
}

TEST(ReconnectBackoff, EachWaitIsDrawnBetweenHalfAndTheWholeOfIt)
{
    struct Row {
        double random;
        std::chrono::milliseconds wait;
    };
    // The fifth try of an outage, 4 s at most.
    for (const Row& row : {Row{0.0, 2s}, Row{0.5, 3s}, Row{0.999999, 4s}, Row{-1.0, 2s}, Row{7.0, 4s}}) {
        ReconnectBackoff backoff([random = row.random] { return random; });
        for (int i = 0; i < 4; ++i)
            backoff.nextWait(kStartMs);
        EXPECT_EQ(backoff.nextWait(kStartMs + 4000), row.wait) << "drawn at " << row.random;
    }
    // The system's source stays in the band too, and spreads the waits.
    ReconnectBackoff backoff;
    QSet<qint64> seen;
    for (int i = 0; i < 200; ++i) {
        backoff.reset();
        const std::chrono::milliseconds wait = backoff.nextWait(kStartMs);
        EXPECT_GE(wait, 125ms);
        EXPECT_LE(wait, 250ms);
        seen.insert(wait.count());
    }
    EXPECT_GT(seen.size(), 10) << "clients dropped together do not knock together";
}

TEST(ReconnectBackoff, TheLinkBackStartsTheNextOutageOver)
{
    ReconnectBackoff backoff([] { return 0.999999; });
    qint64 now = kStartMs;
    for (int i = 0; i < 30; ++i)
        now += backoff.nextWait(now).count();
    ASSERT_EQ(backoff.nextWait(now), 30s) << "a long outage";
    backoff.reset();
    EXPECT_EQ(backoff.tries(), 0);
    EXPECT_EQ(backoff.nextWait(now + 3600000), 250ms) << "a new outage starts quick";
    EXPECT_EQ(backoff.nextWait(now + 3600250), 500ms) << "and is measured from its own start";
}
