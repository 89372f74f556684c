/*
 * Turns elapsed time into whole frames due since restart(), keeping a running total so no frame is
 * counted twice.
 */
#include "sdk/audio/net/FrameClock.h"

namespace sdk::audio {

void FrameClock::restart()
{
    m_framesMade = 0;
    m_clock.restart();
}

qint64 FrameClock::takeDueFrames()
{
    const qint64 due = m_clock.elapsed() / m_frameMs;
    // With 20 ms frames, 205 ms elapsed and 3 already made, 10 are due. The cap lifts the total
    // made to 5, so 5 frames are returned.
    if (due - m_framesMade > kMaxCatchUpFrames)
        m_framesMade = due - kMaxCatchUpFrames;
    const qint64 count = due - m_framesMade;
    m_framesMade = due;
    return count;
}

} // namespace sdk::audio
