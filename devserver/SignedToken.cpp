/*
 * make encodes the payload as compact JSON in base64url without padding, then appends "." and the
 * hex HMAC-SHA256 of that encoded text. open reverses this in order: size limit, exactly one dot,
 * signature, then base64 and JSON, so unsigned input is never decoded.
 */
#include "devserver/SignedToken.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace devserver {

namespace {
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
} // namespace

QByteArray SignedToken::mac(const QByteArray& secret, const QByteArray& signedPart)
{
    return QMessageAuthenticationCode::hash(signedPart, secret, QCryptographicHash::Sha256).toHex();
}

QByteArray SignedToken::make(const QByteArray& secret, const QJsonObject& payload)
{
    const QByteArray body = QJsonDocument(payload).toJson(QJsonDocument::Compact).toBase64(kBase64Url);
    return body + '.' + mac(secret, body);
}

std::optional<QJsonObject> SignedToken::open(const QByteArray& secret, const QByteArray& token, qsizetype maxBytes)
{
    // Checked first, so an oversized token costs no hashing.
    if (token.size() > maxBytes)
        return std::nullopt;
    const qsizetype dot = token.indexOf('.');
    // dot 0 means an empty body; a second dot makes the split ambiguous. Both are refused.
    if (dot <= 0 || token.indexOf('.', dot + 1) >= 0)
        return std::nullopt;
    const QByteArray body = token.left(dot);
    if (!equalInConstantTime(token.mid(dot + 1), mac(secret, body)))
        return std::nullopt;
    // Decoding errors abort instead of skipping bad characters.
    const auto decoded = QByteArray::fromBase64Encoding(body, kBase64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    // Valid JSON that is not an object, such as an array, is refused.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool SignedToken::equalInConstantTime(const QByteArray& a, const QByteArray& b)
{
    // Lengths leak; the hex MAC is always 64 characters, so a mismatch shows only a malformed
    // signature.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // Every byte is visited: any differing bit stays set in difference, with no early exit.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace devserver
