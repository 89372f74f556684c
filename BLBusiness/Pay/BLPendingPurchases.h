#pragma once
// The gold purchases the store has reported but the service has not yet
// settled, kept in user defaults under "iap_receipt_key": one record per
// store transaction, keyed by its "transaction_id", each holding
// "receipt" (the store receipt in Base64), "token" (the access token at the
// purchase), "uid" (the signed-in user's id in decimal), "transaction_id"
// and "product_id". A single record stored in the older form (the record
// itself under the key) reads as one.
//
// Records of the wrong shape are logged and kept, never sent. Receipts and
// tokens never reach the log. Safe from any thread.
#include <QJsonObject>
#include <QList>
#include <QString>

class BLPendingPurchases {
public:
    static constexpr const char* kStorageKey = "iap_receipt_key";
    static constexpr const char* kKeyReceipt = "receipt";
    static constexpr const char* kKeyToken = "token";
    static constexpr const char* kKeyUid = "uid";
    static constexpr const char* kKeyTransactionId = "transaction_id";
    static constexpr const char* kKeyProductId = "product_id";

    struct Record {
        QString receipt;
        QString token;
        QString uid;
        QString transactionId;
        QString productId;
    };

    // Replaces any record of the same transaction.
    static void store(const Record& record);
    // Removes the record of that transaction only.
    static void remove(const QString& transactionId);
    // Every well-formed record, in key order.
    static QList<Record> records();
    // Whether the record may be sent for the signed-in session: its token
    // is the current one, or it was made by the signed-in user.
    static bool belongsToSession(const Record& record, const QString& token, qint64 uid);

private:
    static QJsonObject readAll();
};
