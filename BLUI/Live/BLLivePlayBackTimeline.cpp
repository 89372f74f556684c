/*
 * Steps a cursor through the records by playback time: kNone waits for the first record's time,
 * kSeek runs a single binary search, and otherwise the cursor moves forward at most one record per
 * call. binarysearchKey gives the record in force at a millisecond time, or -1 before the first,
 * which the step reports as the host layer.
 */
#include "BLUI/Live/BLLivePlayBackTimeline.h"

BLLivePlayBackTimeline::Change BLLivePlayBackTimeline::showPlaybackData(double seconds)
{
    if (m_recordData.isEmpty())
        return {};
    // Record times are in ms, so 12.3 s becomes 12300.
    const qint64 t = qint64(seconds * 1000);
    if (m_lastIndex == kNone) {
        if (t < m_recordData.first().intervalTime())
            return {};
        m_lastIndex = 0;
        return {Change::ShowRecord, 0};
    }
    if (m_lastIndex == kSeek) {
        const int k = binarysearchKey(m_recordData, t);
        m_lastIndex = k;
        return k == kNone ? Change{Change::ShowHostLayer, -1} : Change{Change::ShowRecord, k};
    }
    const int next = m_lastIndex + 1;
    // Only the very next record is checked, so the cursor never moves backward here; going back
    // needs a seek.
    if (next < m_recordData.size() && t >= m_recordData.at(next).intervalTime()) {
        m_lastIndex = next;
        return {Change::ShowRecord, next};
    }
    return {};
}

int BLLivePlayBackTimeline::binarysearchKey(const QList<BLRecord>& records, qint64 target)
{
    int low = 0;
    int high = int(records.size()) - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const qint64 time = records.at(middle).intervalTime();
        if (time == target)
            return middle;
        if (time < target)
            low = middle + 1;
        else
            high = middle - 1;
    }
    // high is now the last record before the target, or -1.
    return high;
}
