#pragma once
// The order texts of room orders, signed for the outside payment service:
//
//   orderId=…&roomId=…&amount=<cents>&subject=…&sign=<hex HMAC-SHA256(secret, everything before "&sign=")>
//
// The service's payment notice sends the text back; only a text signed by
// this service, unchanged, passes (checked in constant time).
#include <QByteArray>
#include <QString>

#include <optional>

namespace devserver {

class PaySign {
public:
    explicit PaySign(QByteArray secret) : m_secret(std::move(secret)) {}

    QString sign(const QByteArray& unsignedText) const;
    // The signed part when the signature is genuine.
    std::optional<QByteArray> verify(const QString& signedText) const;

private:
    QByteArray m_secret;
};

} // namespace devserver
