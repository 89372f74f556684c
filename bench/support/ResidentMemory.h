#pragma once
// The resident memory of this process, for the benchmarks that report what
// a structure costs.
#include <QByteArray>
#include <QFile>
#include <QList>

#include <malloc.h>
#include <unistd.h>

namespace blbench {

// KiB resident now, from /proc/self/statm; 0 when it cannot be read.
inline long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) / 1024 : 0;
}

// KiB resident once the allocator has handed its free pages back: what the
// process still holds, not what the allocator keeps cached for reuse.
inline long retainedKiB()
{
    malloc_trim(0);
    return residentKiB();
}

} // namespace blbench
