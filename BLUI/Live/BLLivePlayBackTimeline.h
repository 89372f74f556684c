#pragma once
// Which of the host's pictures a replay shows at a moment: the playback
// records (ms after the live's real start, in the order the service gave
// them, taken as ascending and never sorted) and the position among them.
// The playback screen steps it on each tick while playing, and once right
// after a seek; each step says what the screen must change, if anything.
//
//     BLLivePlayBackTimeline timeline;
//     timeline.setRecords(records);
//     auto change = timeline.showPlaybackData(12.3);   // seconds
//     if (change.kind == BLLivePlayBackTimeline::Change::ShowRecord) ...
//
// A step does constant work and passes at most one record, so after a long
// gap the pictures catch up one per tick; only a seek searches.
#include "BLBusiness/Models/BLRecord.h"

#include <QList>

class BLLivePlayBackTimeline {
public:
    // No record on screen: at the start, after the end, after a seek to
    // before the first record.
    static constexpr int kNone = -1;
    // A seek just happened: the next step searches.
    static constexpr int kSeek = -2;

    struct Change {
        enum Kind { Nothing, ShowRecord, ShowHostLayer };
        Kind kind = Nothing;
        int index = -1; // the record to show
    };

    const QList<BLRecord>& recordData() const { return m_recordData; }
    void setRecords(QList<BLRecord> records) { m_recordData = std::move(records); }

    int lastIndex() const { return m_lastIndex; }
    void setLastIndex(int index) { m_lastIndex = index; }

    // The step at a playback time in seconds.
    Change showPlaybackData(double seconds);

    // The record in force at target ms: one whose time equals it when the
    // halving meets it, else the last one before it; -1 before the first.
    static int binarysearchKey(const QList<BLRecord>& records, qint64 target);

private:
    QList<BLRecord> m_recordData;
    int m_lastIndex = kNone;
};
