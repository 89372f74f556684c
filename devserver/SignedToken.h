#pragma once
// A JSON object signed with HMAC-SHA256: base64url(JSON) + "." + hex(HMAC).
// The form of the real-time signature and of the development store receipt
// (see PROTOCOL.md); kept free of server state so that other peers can reuse it.
#include <QByteArray>
#include <QJsonObject>
#include <optional>

namespace devserver {

class SignedToken {
public:
    static QByteArray make(const QByteArray& secret, const QJsonObject& payload);

    // The payload when the signature matches (compared in constant time) and
    // the text is well formed; nothing otherwise.
    static constexpr qsizetype kMaxTokenBytes = 64 * 1024;
    // Nothing for a token over maxBytes: a store receipt is the one kind
    // allowed to be larger.
    static std::optional<QJsonObject> open(const QByteArray& secret, const QByteArray& token,
                                           qsizetype maxBytes = kMaxTokenBytes);

    static bool equalInConstantTime(const QByteArray& a, const QByteArray& b);

private:
    static QByteArray mac(const QByteArray& secret, const QByteArray& signedPart);
};

} // namespace devserver
