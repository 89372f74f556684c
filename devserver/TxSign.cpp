/*
 * Issues and checks user signatures as SignedToken payloads holding the user id and an expiry in
 * seconds; verify() builds on claims(), adding only the expiry test.
 */
#include "devserver/TxSign.h"

#include "devserver/SignedToken.h"

#include <QDateTime>
#include <QJsonObject>

namespace devserver {

TxSign::TxSign(QByteArray secret) : m_secret(std::move(secret)) {}

QByteArray TxSign::sign(qint64 uid, qint64 expiresAtSeconds) const
{
    return SignedToken::make(m_secret, QJsonObject{{"uid", uid}, {"exp", expiresAtSeconds}});
}

QByteArray TxSign::signForNow(qint64 uid) const
{
    // Valid for kLifetimeSeconds, 2,592,000 seconds (30 days) from now.
    return sign(uid, QDateTime::currentSecsSinceEpoch() + kLifetimeSeconds);
}

std::optional<TxSign::Claims> TxSign::claims(const QByteArray& signature) const
{
    const auto payload = SignedToken::open(m_secret, signature);
    if (!payload)
        return std::nullopt;
    const QJsonValue uid = payload->value("uid");
    const QJsonValue exp = payload->value("exp");
    // Both fields must be JSON numbers and the uid positive, so a uid of 0 or a string is refused.
    if (!uid.isDouble() || !exp.isDouble() || uid.toInteger() <= 0)
        return std::nullopt;
    return Claims{uid.toInteger(), exp.toInteger()};
}

std::optional<qint64> TxSign::verify(const QByteArray& signature, qint64 nowSeconds) const
{
    const auto opened = claims(signature);
    // An expiry equal to nowSeconds already counts as expired.
    if (!opened || opened->expiresAtSeconds <= nowSeconds)
        return std::nullopt;
    return opened->uid;
}

} // namespace devserver
