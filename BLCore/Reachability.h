#pragma once
// Network type from reachability flags, shaped after the phone platform's
// reachability reference. Network types: 0 unknown or unreachable, 1 Wi-Fi,
// 2 2G, 3 3G, 4 4G.
#include <QString>
#include <QtGlobal>

#include <memory>

class Reachability {
public:
    enum Flag : quint32 {
        kReachable = 1u << 1,
        kConnectionRequired = 1u << 2,
        kConnectionOnTraffic = 1u << 3,
        kInterventionRequired = 1u << 4,
        kConnectionOnDemand = 1u << 5,
        kIsWWAN = 1u << 18,
    };

    // The default route.
    static std::unique_ptr<Reachability> reachabilityForInternetConnection();

    quint64 currentReachabilityStatus() const;
    bool connectionRequired() const;
    quint32 currentFlags() const;

    // Cellular flags read the radio technology through
    // cellularNetworkTypeFromTelephony.
    static quint64 networkStatusForFlags(quint32 flags, const QString& radioAccessTechnology = {});
    // "LTE" → 4, "HSDPA"/"WCDMA"/... → 3, "EDGE"/"GPRS" → 2, else 0.
    static quint64 cellularNetworkTypeFromTelephony(const QString& radioAccessTechnology = {});
};
