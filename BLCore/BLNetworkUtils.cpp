/*
 * Reads the internet reachability status, keeps it only within 1 to 4, logs it and gives each type
 * a name.
 */
#include "BLCore/BLNetworkUtils.h"

#include <spdlog/spdlog.h>

#include "BLCore/Reachability.h"

namespace {
constexpr const char* kNetworkUtilsLogTag = "【网络】";
}

quint64 BLNetworkUtils::currentNetworkType()
{
    const quint64 status = Reachability::reachabilityForInternetConnection()->currentReachabilityStatus();
    // Any status outside 1 to 4 becomes 0, which descriptionWithNetworkType names "Unknown".
    const quint64 type = (status >= 1 && status <= 4) ? status : 0;
    spdlog::info("{}当前网络类型：{}", kNetworkUtilsLogTag, descriptionWithNetworkType(type).toStdString());
    return type;
}

QString BLNetworkUtils::descriptionWithNetworkType(quint64 type)
{
    switch (type) {
    case 1:
        return QStringLiteral("WiFi");
    case 2:
        return QStringLiteral("2G");
    case 3:
        return QStringLiteral("3G");
    case 4:
        return QStringLiteral("4G");
    default:
        return QStringLiteral("Unknown");
    }
}
