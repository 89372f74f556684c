// Which picture a replay shows: steps from the start, seeks, the end, and
// the search, over small tables of records.
#include "BLUI/Live/BLLivePlayBackTimeline.h"

#include <gtest/gtest.h>

namespace {

using Change = BLLivePlayBackTimeline::Change;

// Builds records in the given order with only their interval time set. Record times are in
// milliseconds while steps are in seconds, so a record at 10000 falls due at the 10-second step.
QList<BLRecord> recordsAt(const QList<qint64>& times)
{
    QList<BLRecord> records;
    for (qint64 time : times) {
        BLRecord record;
        record.setIntervalTime(time);
        records << record;
    }
    return records;
}

// The picture on screen after each step: -1 for the host layer.
struct Step {
    double seconds;
    // Seconds of playback passed to showPlaybackData for this step.
    bool seek; // a seek to this time rather than a tick
    // Index into the case's records expected on screen after the step.
    int shown;
};

struct TimelineCase {
    const char* name;
    QList<qint64> records;
    QList<Step> steps;
};

class TimelineSteps : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(TimelineSteps, ShowThePictureDue)
{
    BLLivePlayBackTimeline timeline;
    timeline.setRecords(recordsAt(GetParam().records));
    // Starts at the host layer and keeps its value over steps whose change is Nothing, so each
    // expectation is what stays on screen, not what the step returned.
    int shown = -1;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(::testing::Message() << (step.seek ? "seek to " : "tick at ") << step.seconds);
        // Marking the last index with kSeek makes the next call search for the record in force
        // instead of stepping on from the previous one.
        if (step.seek)
            timeline.setLastIndex(BLLivePlayBackTimeline::kSeek);
        const Change change = timeline.showPlaybackData(step.seconds);
        if (change.kind == Change::ShowRecord)
            shown = change.index;
        else if (change.kind == Change::ShowHostLayer)
            shown = -1;
        EXPECT_EQ(shown, step.shown);
    }
}

// Examples: in TwoFromTheStart, 9.99 s is 9990 ms, still before 10000, so the host layer stays. In
// OneRecordPerTickAfterAGap all three records are due at 9 s, yet each tick moves on by one record
// only (0, 1, 2). A seek to exactly 20 s lands on index 1.
INSTANTIATE_TEST_SUITE_P(
    Records, TimelineSteps,
    ::testing::Values(
        TimelineCase{"None", {}, {{0, false, -1}, {30, false, -1}, {15, true, -1}, {40, false, -1}}},
        TimelineCase{"OneAtZero", {0}, {{0, false, 0}, {9, false, 0}, {25, true, 0}, {0, true, 0}}},
        TimelineCase{"TwoFromTheStart",
                     {10000, 20000},
                     {{0, false, -1}, {9.99, false, -1}, {10, false, 0}, {19.9, false, 0}, {20, false, 1}, {30, false, 1}}},
        TimelineCase{"SeekBeforeBetweenAndAfter",
                     {10000, 20000},
                     {{5, true, -1}, {15, true, 0}, {25, true, 1}, {5, true, -1}}},
        TimelineCase{"SeekBackwardPastARecord", {10000, 20000}, {{25, true, 1}, {12, true, 0}, {13, false, 0}}},
        TimelineCase{"SeekToARecordsExactTime", {10000, 20000}, {{20, true, 1}, {10, true, 0}}},
        TimelineCase{"OneRecordPerTickAfterAGap",
                     {1000, 2000, 3000},
                     {{0.5, false, -1}, {9, false, 0}, {9.1, false, 1}, {9.2, false, 2}, {9.3, false, 2}}},
        // Kept in the order the service gave them: the step only looks ahead.
        TimelineCase{"UnsortedRecordsAreNotSorted", {5000, 1000}, {{1.5, false, -1}, {5, false, 0}, {6, false, 1}}}),
    [](const ::testing::TestParamInfo<TimelineCase>& info) { return std::string(info.param.name); });

TEST(Timeline, AfterTheEndThePicturesBeginAgainFromTheFirst)
{
    BLLivePlayBackTimeline timeline;
    timeline.setRecords(recordsAt({1000, 2000}));
    // 1.5 s shows record 0 and 2.5 s shows record 1, one step per tick, which leaves the last
    // index at 1.
    timeline.showPlaybackData(1.5);
    timeline.showPlaybackData(2.5);
    ASSERT_EQ(timeline.lastIndex(), 1);
    timeline.setLastIndex(BLLivePlayBackTimeline::kNone); // the end
    // After kNone, 0.5 s (500 ms) is before the first record at 1000 ms, so nothing changes. At
    // 1.0 s the pictures start again from record 0.
    EXPECT_EQ(timeline.showPlaybackData(0.5).kind, Change::Nothing);
    const Change change = timeline.showPlaybackData(1.0);
    EXPECT_EQ(change.kind, Change::ShowRecord);
    EXPECT_EQ(change.index, 0);
}

TEST(Timeline, TheSearchFindsTheRecordInForce)
{
    const QList<BLRecord> records = recordsAt({1000, 2000, 3000, 4000, 5000});
    struct Case {
        qint64 target;
        int index;
    };
    // The search returns the last index whose time is not after the target, or -1 before the first
    // record. For example, 4999 gives 3 (4000), 5000 gives 4, and 99000 stays at the last index,
    // 4.
    for (const Case c : {Case{0, -1}, Case{999, -1}, Case{1000, 0}, Case{1500, 0}, Case{3000, 2}, Case{4999, 3},
                         Case{5000, 4}, Case{99000, 4}}) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(BLLivePlayBackTimeline::binarysearchKey(records, c.target), c.index);
    }
    // An empty list has no record in force and gives -1.
    EXPECT_EQ(BLLivePlayBackTimeline::binarysearchKey({}, 1000), -1);
}

} // namespace
