#pragma once
// Server time in milliseconds since 1970, the unit of every stored time.
#include <QDateTime>

namespace devserver {

inline qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace devserver
