/*
 * Computes and checks the hex HMAC-SHA256 signatures of payment texts, keyed with the order secret
 * for outgoing order texts and with the notify secret for incoming notices.
 */
#include "devserver/PaySign.h"

#include "devserver/FormCodec.h"
#include "devserver/SignedToken.h"

#include <QMessageAuthenticationCode>

namespace devserver {

namespace {
constexpr QByteArrayView kSignMark = "&sign=";

QByteArray mac(const QByteArray& secret, const QByteArray& text)
{
    return QMessageAuthenticationCode::hash(text, secret, QCryptographicHash::Sha256).toHex();
}
} // namespace

QString PaySign::sign(const QByteArray& unsignedText) const
{
    // The MAC covers only the text before "&sign=".
    return QString::fromLatin1(unsignedText + kSignMark.toByteArray() + mac(m_secret, unsignedText));
}

QByteArray PaySign::noticeText(const QString& orderId, const QString& tradeNo, const QString& amount,
                               const QString& status)
{
    return FormCodec::encode({{"orderId", orderId}, {"tradeNo", tradeNo}, {"amount", amount}, {"status", status}});
}

QByteArray PaySign::refundsText(const QString& after)
{
    return FormCodec::encode({{"after", after}});
}

bool PaySign::isGenuineNotice(const QByteArray& text, const QString& signature) const
{
    // toHex() is lowercase, so a signature in upper-case hex does not match.
    return SignedToken::equalInConstantTime(signature.toLatin1(), mac(m_notifySecret, text));
}

} // namespace devserver
