/*
 * Reachability answers from one platform fact, whether the network is reachable, except for a
 * loopback target, which always is. Flags therefore hold either kReachable or nothing, and
 * networkStatusForFlags maps them to the header's network types. startNotifier subscribes to the
 * platform's reachability callback, and each callback posts the change notification while
 * notifying is on. The destructor stops the notifier, so the callback, which holds this object,
 * cannot outlive it.
 */
#include "BLCore/Reachability.h"

#include <QSet>

#include "platform/DeviceFacts.h"
#include "platform/NotificationCenter.h"

Reachability::Reachability(QString hostName, QHostAddress address)
    : m_hostName(std::move(hostName)), m_address(std::move(address))
{
}

Reachability::~Reachability()
{
    stopNotifier();
}

std::unique_ptr<Reachability> Reachability::reachabilityWithHostName(const QString& hostName)
{
    // A blank or white-space-only host name gives no object.
    if (hostName.trimmed().isEmpty())
        return nullptr;
    return std::unique_ptr<Reachability>(new Reachability(hostName, QHostAddress()));
}

std::unique_ptr<Reachability> Reachability::reachabilityWithAddress(const QHostAddress& address)
{
    if (address.isNull())
        return nullptr;
    return std::unique_ptr<Reachability>(new Reachability(QString(), address));
}

std::unique_ptr<Reachability> Reachability::reachabilityForInternetConnection()
{
    // AnyIPv4 is the zero address, which stands for the default route.
    return reachabilityWithAddress(QHostAddress(QHostAddress::AnyIPv4));
}

bool Reachability::isLoopbackTarget() const
{
    if (!m_address.isNull())
        return m_address.isLoopback();
    return m_hostName.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
           || QHostAddress(m_hostName).isLoopback();
}

quint32 Reachability::currentFlags() const
{
    // The desktop has no cellular radio: a reachable default route is a
    // direct connection.
    if (isLoopbackTarget())
        return kReachable;
    return platform::DeviceFacts::networkReachable() ? kReachable : 0u;
}

void Reachability::startNotifier()
{
    // A second start keeps the first connection instead of adding another one.
    if (m_notifying)
        return;
    m_notifying = true;
    m_notifier = platform::DeviceFacts::observeNetworkReachability([this] { reachabilityChanged(); });
}

void Reachability::stopNotifier()
{
    m_notifying = false;
    // Disconnecting a connection that is already cleared does nothing, so stop may be called
    // twice, as the destructor may do.
    QObject::disconnect(m_notifier);
}

void Reachability::reachabilityChanged()
{
    if (m_notifying)
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kNetworkReachabilityChangedNotification),
                                                           this);
}

quint64 Reachability::currentReachabilityStatus() const
{
    return networkStatusForFlags(currentFlags());
}

bool Reachability::connectionRequired() const
{
    // currentFlags never sets this bit, so the answer here is false.
    return (currentFlags() & kConnectionRequired) != 0;
}

quint64 Reachability::networkStatusForFlags(quint32 flags, const QString& radioAccessTechnology)
{
    // For example kReachable alone gives 1. Adding kConnectionRequired and kConnectionOnTraffic
    // still gives 1, unless kInterventionRequired is also set, which gives 0. kReachable with
    // kIsWWAN and "LTE" gives 4.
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
    // A name not listed, including an empty one, gives 0.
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
