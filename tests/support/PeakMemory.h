#pragma once
// The peak of this process's resident memory, for tests and benchmarks
// that bound what one call may hold while it runs:
//
//     const long before = bltest::restartPeakResident();
//     decode(bytes);
//     EXPECT_LT(bltest::peakResidentKiB() - before, 128 * 1024);
//
// Linux only (/proc/self); 0 where it cannot be read. Any thread.
#include <QByteArray>
#include <QFile>

namespace bltest {

namespace detail {
inline long statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}
} // namespace detail

inline long peakResidentKiB()
{
    return detail::statusKiB("VmHWM:");
}

// Starts the peak again from what is resident now, which it answers.
inline long restartPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return detail::statusKiB("VmRSS:");
}

} // namespace bltest
