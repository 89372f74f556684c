#include "BLCore/Reachability.h"

#include <QSet>

#include "platform/DeviceFacts.h"

std::unique_ptr<Reachability> Reachability::reachabilityForInternetConnection()
{
    return std::make_unique<Reachability>();
}

quint32 Reachability::currentFlags() const
{
    // The desktop has no cellular radio: a reachable default route is a
    // direct connection.
    return platform::DeviceFacts::networkReachable() ? kReachable : 0u;
}

quint64 Reachability::currentReachabilityStatus() const
{
    return networkStatusForFlags(currentFlags());
}

bool Reachability::connectionRequired() const
{
    return (currentFlags() & kConnectionRequired) != 0;
}

quint64 Reachability::networkStatusForFlags(quint32 flags, const QString& radioAccessTechnology)
{
    if (!(flags & kReachable))
        return 0;
    if (flags & kIsWWAN)
        return cellularNetworkTypeFromTelephony(radioAccessTechnology);
    if (!(flags & kConnectionRequired))
        return 1;
    const bool automatic = (flags & (kConnectionOnDemand | kConnectionOnTraffic)) != 0;
    if (automatic && !(flags & kInterventionRequired))
        return 1;
    return 0;
}

quint64 Reachability::cellularNetworkTypeFromTelephony(const QString& radioAccessTechnology)
{
    static const QSet<QString> k2G{QStringLiteral("EDGE"), QStringLiteral("GPRS")};
    static const QSet<QString> k3G{QStringLiteral("HSDPA"),       QStringLiteral("HSUPA"),
                                   QStringLiteral("eHRPD"),       QStringLiteral("WCDMA"),
                                   QStringLiteral("CDMA1x"),      QStringLiteral("CDMAEVDORev0"),
                                   QStringLiteral("CDMAEVDORevA"), QStringLiteral("CDMAEVDORevB")};
    if (k2G.contains(radioAccessTechnology))
        return 2;
    if (k3G.contains(radioAccessTechnology))
        return 3;
    if (radioAccessTechnology == QLatin1String("LTE"))
        return 4;
    return 0;
}
