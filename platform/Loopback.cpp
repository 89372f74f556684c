/*
 * Matches "localhost" in any letter case; otherwise parses the host as an IP address and asks Qt
 * whether it is a loopback address.
 */
#include "platform/Loopback.h"

#include <QHostAddress>

namespace platform {

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

} // namespace platform
