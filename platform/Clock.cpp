/*
 * Serves a process-wide clock: the one installed with setShared, else a system clock reading real
 * time.
 */
#include "platform/Clock.h"

#include <QDateTime>
#include <atomic>

namespace platform {

namespace {

class SystemClock final : public Clock {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

SystemClock g_systemClock;
std::atomic<Clock*> g_sharedClock{nullptr};

} // namespace

QDateTime Clock::now() const
{
    return QDateTime::fromMSecsSinceEpoch(nowMs());
}

Clock& Clock::shared()
{
    // Atomic, so a clock installed on one thread can be read on another without a lock.
    Clock* clock = g_sharedClock.load();
    return clock ? *clock : g_systemClock;
}

void Clock::setShared(Clock* clock)
{
    g_sharedClock.store(clock);
}

} // namespace platform
