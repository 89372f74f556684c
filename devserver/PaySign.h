#pragma once
// The two signatures of a room order's payment.
//
// The order text the buyer hands to the outside payment service, signed by
// this service so that the payment side can tell it is ours:
//
//   orderId=…&roomId=…&amount=<cents>&subject=…&sign=<hex HMAC-SHA256(secret, everything before "&sign=")>
//
// The payment side's notice that an order was paid, signed with the notify
// secret, which only this service and the payment side hold (never the
// buyer): the signed text is the form encoding of its fields in this order,
//
//   orderId=…&tradeNo=…&amount=<cents>&status=paid
//
// ("status" is "refunded" once an owed refund was given back), and "sign"
// is hex(HMAC-SHA256(notify secret, that text)), checked in constant time.
// The payment side's request for the refunds owed is signed the same way.
#include <QByteArray>
#include <QString>

namespace devserver {

class PaySign {
public:
    PaySign(QByteArray secret, QByteArray notifySecret)
        : m_secret(std::move(secret)), m_notifySecret(std::move(notifySecret))
    {
    }

    QString sign(const QByteArray& unsignedText) const;

    static QByteArray noticeText(const QString& orderId, const QString& tradeNo, const QString& amount,
                                 const QString& status);
    // The payment side's request for the refunds owed, signed like a
    // notice: "after=<orderId>".
    static QByteArray refundsText(const QString& after);
    bool isGenuineNotice(const QByteArray& text, const QString& signature) const;

private:
    QByteArray m_secret;
    QByteArray m_notifySecret;
};

} // namespace devserver
