#include "devserver/PaySign.h"

#include "devserver/SignedToken.h"

#include <QMessageAuthenticationCode>

namespace devserver {

namespace {
constexpr QByteArrayView kSignMark = "&sign=";
constexpr qsizetype kMaxTextBytes = 4096;

QByteArray mac(const QByteArray& secret, const QByteArray& text)
{
    return QMessageAuthenticationCode::hash(text, secret, QCryptographicHash::Sha256).toHex();
}
} // namespace

QString PaySign::sign(const QByteArray& unsignedText) const
{
    return QString::fromLatin1(unsignedText + kSignMark.toByteArray() + mac(m_secret, unsignedText));
}

std::optional<QByteArray> PaySign::verify(const QString& signedText) const
{
    const QByteArray text = signedText.toUtf8();
    const qsizetype mark = text.lastIndexOf(kSignMark);
    if (text.size() > kMaxTextBytes || mark <= 0)
        return std::nullopt;
    const QByteArray body = text.left(mark);
    if (!SignedToken::equalInConstantTime(text.mid(mark + kSignMark.size()), mac(m_secret, body)))
        return std::nullopt;
    return body;
}

} // namespace devserver
