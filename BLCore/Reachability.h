#pragma once
// Network type from reachability flags, shaped after the phone platform's
// reachability reference. Network types: 0 unknown or unreachable, 1 Wi-Fi,
// 2 2G, 3 3G, 4 4G.
//
// An object watches one target: a host name, an address, or the zero
// address (the default route). The machine always reaches a loopback
// target; any other target is reachable when the default route is.
// While its notifier runs, each change of the network posts
// kNetworkReachabilityChangedNotification with the object. Main thread.
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <memory>

class Reachability {
public:
    static constexpr const char* kNetworkReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

    enum Flag : quint32 {
        kReachable = 1u << 1,
        kConnectionRequired = 1u << 2,
        kConnectionOnTraffic = 1u << 3,
        kInterventionRequired = 1u << 4,
        kConnectionOnDemand = 1u << 5,
        kIsWWAN = 1u << 18,
    };

    // Nothing without a host name or with a null address.
    static std::unique_ptr<Reachability> reachabilityWithHostName(const QString& hostName);
    static std::unique_ptr<Reachability> reachabilityWithAddress(const QHostAddress& address);
    // The default route.
    static std::unique_ptr<Reachability> reachabilityForInternetConnection();

    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    quint64 currentReachabilityStatus() const;
    bool connectionRequired() const;
    quint32 currentFlags() const;

    void startNotifier();
    void stopNotifier();
    bool isNotifying() const { return m_notifying; }
    // A change of the network: posted while the notifier runs.
    void reachabilityChanged();

    // Cellular flags read the radio technology through
    // cellularNetworkTypeFromTelephony.
    static quint64 networkStatusForFlags(quint32 flags, const QString& radioAccessTechnology = {});
    // "LTE" → 4, "HSDPA"/"WCDMA"/... → 3, "EDGE"/"GPRS" → 2, else 0.
    static quint64 cellularNetworkTypeFromTelephony(const QString& radioAccessTechnology = {});

private:
    Reachability(QString hostName, QHostAddress address);
    bool isLoopbackTarget() const;

    const QString m_hostName;
    const QHostAddress m_address;
    bool m_notifying = false;
    QMetaObject::Connection m_notifier;
};
