#pragma once
// The user a social login returns. Only accessToken goes on to the
// service's login; it is a secret and never logged (description() leaves
// it out).
#include <QJsonObject>
#include <QString>

struct BLSocialUser {
    QString uid = QStringLiteral("");
    QString nick = QStringLiteral("");
    QString avatar;
    QString provider; // "weibo", "wechat" or "qq"
    QString gender;   // "male" or "female"
    QString accessToken = QStringLiteral("");
    QJsonObject rawData;

    QString description() const;
};
