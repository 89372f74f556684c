#pragma once
// Server time in milliseconds since 1970, the unit of every stored time.
// The development control /dev/clock/advance moves it forward (never back),
// so that a test sees the limits of a day, a session's end or a live's
// expiry pass at once; without it the clock is the system's.
#include <QDateTime>

#include <atomic>

namespace devserver {

namespace clock_detail {
// How far the clock has been moved forward; read from any thread.
inline std::atomic<qint64> aheadMs{0};
} // namespace clock_detail

inline qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch() + clock_detail::aheadMs.load(std::memory_order_relaxed);
}

// Development controls only.
inline void moveClockForward(qint64 ms)
{
    if (ms > 0)
        clock_detail::aheadMs.fetch_add(ms, std::memory_order_relaxed);
}

} // namespace devserver
