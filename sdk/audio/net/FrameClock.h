#pragma once
// The audio thread's 20 ms frame clock. A precise timer ticks once a frame
// and keeps its phase (a late tick does not push the next one back); each
// tick makes as many frames as are due since the clock started. After a
// stall it catches up at most kMaxCatchUpFrames at once and lets the rest
// go.
#include <QElapsedTimer>

namespace sdk::audio {

class FrameClock {
public:
    static constexpr qint64 kMaxCatchUpFrames = 5;

    explicit FrameClock(qint64 frameMs) : m_frameMs(frameMs) {}

    void restart();
    // The frames to make at this tick.
    qint64 takeDueFrames();

private:
    const qint64 m_frameMs;
    QElapsedTimer m_clock;
    qint64 m_framesMade = 0;
};

} // namespace sdk::audio
