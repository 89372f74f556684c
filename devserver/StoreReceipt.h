#pragma once
// The development store receipt that the client's in-app store stand-in
// writes as "the application's receipt": a signed list of the purchases made
// on that profile. A gold charge order sends it Base64-encoded; the service
// credits each listed transaction of the ordered goods once.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace devserver {

class StoreReceipt {
public:
    struct Transaction {
        QString transactionId;
        QString productId; // the goods id in decimal
        qint64 purchaseDateMs = 0;
    };

    explicit StoreReceipt(QByteArray secret);


    // The receipt file's content for these transactions.
    QByteArray makeFile(const QList<Transaction>& transactions) const;

    // The transactions of a "receipt" order parameter (standard Base64 of the
    // file) when its signature is genuine and every entry is well formed.
    std::optional<QList<Transaction>> verify(const QString& receiptParameter) const;

private:
    QByteArray m_secret;
};

} // namespace devserver
