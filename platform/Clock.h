#pragma once
// The wall clock the system reads. Tests install a ManualTime so that no
// test depends on the real date or waits for real seconds.
#include <QtGlobal>

class QDateTime;

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since 1970-01-01 UTC.
    virtual qint64 nowMs() const = 0;

    QDateTime now() const;

    static Clock& shared();
    // nullptr restores the system clock.
    static void setShared(Clock* clock);
};

} // namespace platform
