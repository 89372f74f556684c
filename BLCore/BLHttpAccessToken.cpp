/*
 * Reads, stores and removes the session token in user defaults under one key, and reduces any
 * secret to the form a log line may show.
 */
#include "BLCore/BLHttpAccessToken.h"

#include <QCryptographicHash>
#include <QJsonValue>

#include "BLCore/BLUserDefaultsUtil.h"

namespace {
constexpr int kDigestHexDigits = 8;
}

QString BLHttpAccessToken::accessToken()
{
    const QJsonValue value = BLUserDefaultsUtil::getLocalDataString(QString::fromLatin1(kKeyForUserInfoAccessToken));
    return value.isString() ? value.toString() : QString();
}

void BLHttpAccessToken::saveAccessToken(const QString& token)
{
    const QString key = QString::fromLatin1(kKeyForUserInfoAccessToken);
    if (token.isEmpty())
        BLUserDefaultsUtil::removeLocalDataForKey(key);
    else
        BLUserDefaultsUtil::setLocalDataString(QJsonValue(token), key);
}

QString BLHttpAccessToken::logDigest(const QString& secret)
{
    if (secret.isEmpty())
        return QStringLiteral("<none>");
    const QByteArray digest = QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("<present sha256:%1>").arg(QString::fromLatin1(digest.left(kDigestHexDigits)));
}
