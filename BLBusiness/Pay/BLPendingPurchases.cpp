/*
 * Keeps the pending gold purchases as one JSON object in user defaults, keyed by transaction id,
 * and converts each record to and from JSON. store(), remove() and records() each hold s_mutex
 * around the whole readAll() and, for the first two, the write back, so two writers cannot drop
 * each other's record. readAll() takes no lock itself and is called only under it.
 */
#include "BLBusiness/Pay/BLPendingPurchases.h"

#include "BLCore/BLUserDefaultsUtil.h"

#include <QMutex>

#include <spdlog/spdlog.h>

namespace {

// One read-modify-write at a time; the defaults lock covers single calls.
QMutex s_mutex;

QJsonObject toJson(const BLPendingPurchases::Record& r)
{
    return {{BLPendingPurchases::kKeyReceipt, r.receipt},
            {BLPendingPurchases::kKeyToken, r.token},
            {BLPendingPurchases::kKeyUid, r.uid},
            {BLPendingPurchases::kKeyTransactionId, r.transactionId},
            {BLPendingPurchases::kKeyProductId, r.productId}};
}

// Both keys at the top level mark the older form, where the stored object is one record rather
// than a map of them.
bool isRecordForm(const QJsonObject& object)
{
    return object.contains(QLatin1String(BLPendingPurchases::kKeyReceipt))
        && object.contains(QLatin1String(BLPendingPurchases::kKeyProductId));
}

std::optional<BLPendingPurchases::Record> fromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    auto text = [&o](const char* key) { return o.value(QLatin1String(key)); };
    // "uid" is missing from records of the older form.
    if (!text(BLPendingPurchases::kKeyReceipt).isString() || !text(BLPendingPurchases::kKeyToken).isString()
        || !text(BLPendingPurchases::kKeyProductId).isString()
        || !text(BLPendingPurchases::kKeyTransactionId).isString()
        || !(text(BLPendingPurchases::kKeyUid).isString() || text(BLPendingPurchases::kKeyUid).isUndefined()))
        return std::nullopt;
    // A missing uid reads as an empty string, so such a record belongs to a session only through
    // its token.
    return BLPendingPurchases::Record{text(BLPendingPurchases::kKeyReceipt).toString(),
                                      text(BLPendingPurchases::kKeyToken).toString(),
                                      text(BLPendingPurchases::kKeyUid).toString(),
                                      text(BLPendingPurchases::kKeyTransactionId).toString(),
                                      text(BLPendingPurchases::kKeyProductId).toString()};
}

} // namespace

QJsonObject BLPendingPurchases::readAll()
{
    const QJsonObject stored = BLUserDefaultsUtil::dictionaryForKey(QString::fromLatin1(kStorageKey)).value_or(QJsonObject());
    // Example: {"transaction_id":"T1","receipt":…,"product_id":"6",…} reads as {"T1": that
    // record}, and the next store() or remove() writes it back in the keyed form.
    if (!isRecordForm(stored))
        return stored;
    // The older form: the one record itself.
    return {{stored.value(QLatin1String(kKeyTransactionId)).toString(), stored}};
}

void BLPendingPurchases::store(const Record& record)
{
    QMutexLocker lock(&s_mutex);
    QJsonObject all = readAll();
    all.insert(record.transactionId, toJson(record));
    BLUserDefaultsUtil::setDictionary(all, QString::fromLatin1(kStorageKey));
    spdlog::info("【内购】pending purchase stored: transaction {} product {}", record.transactionId.toStdString(),
                 record.productId.toStdString());
}

void BLPendingPurchases::remove(const QString& transactionId)
{
    QMutexLocker lock(&s_mutex);
    QJsonObject all = readAll();
    // An unknown transaction writes nothing, and removing the last record deletes the key rather
    // than storing an empty map.
    if (!all.contains(transactionId))
        return;
    all.remove(transactionId);
    if (all.isEmpty())
        BLUserDefaultsUtil::removeLocalDataForKey(QString::fromLatin1(kStorageKey));
    else
        BLUserDefaultsUtil::setDictionary(all, QString::fromLatin1(kStorageKey));
    spdlog::info("【内购】pending purchase settled: transaction {}", transactionId.toStdString());
}

QList<BLPendingPurchases::Record> BLPendingPurchases::records()
{
    QMutexLocker lock(&s_mutex);
    QList<Record> list;
    const QJsonObject all = readAll();
    for (auto it = all.begin(); it != all.end(); ++it) {
        auto record = fromJson(it.value());
        // A record whose own transaction_id differs from its key is skipped like a malformed one.
        // Every record sent is therefore stored under the key that remove() later deletes.
        if (!record || record->transactionId != it.key()) {
            spdlog::warn("【内购】a pending purchase of the wrong shape is kept but not sent: {}", it.key().toStdString());
            continue;
        }
        list.append(*record);
    }
    return list;
}

bool BLPendingPurchases::belongsToSession(const Record& record, const QString& token, qint64 uid)
{
    // An empty token never matches by token, and a uid of 0 or less never matches by uid. Uid 42
    // matches a record whose uid is "42".
    if (!token.isEmpty() && record.token == token)
        return true;
    return uid > 0 && record.uid == QString::number(uid);
}
