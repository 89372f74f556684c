#pragma once
// One social service's registration record, built afresh at launch.
#include <QString>

struct BLSocialConfig {
    QString appID = QStringLiteral("");
    QString appSecret = QStringLiteral("");
    QString redirectUrl = QStringLiteral("");
    bool weiboDebugModel = false;
    unsigned socialType = 0;
};
