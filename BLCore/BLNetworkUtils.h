#pragma once
#include <QString>
#include <QtGlobal>

class BLNetworkUtils {
public:
    // 1 to 4 from the internet reachability, else 0; logged.
    static quint64 currentNetworkType();
    // "WiFi", "2G", "3G", "4G", else "Unknown".
    static QString descriptionWithNetworkType(quint64 type);
};
