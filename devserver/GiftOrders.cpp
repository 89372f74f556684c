/*
 * Matches gift messages to paid gift orders. The constructor records the first order id that may
 * be announced. take() reads the next unannounced paid gift orders of a sender in a room in id
 * order and moves that pair's announced mark past the last one returned.
 */
#include "devserver/GiftOrders.h"

#include "devserver/Database.h"
#include "devserver/PublicUrls.h"
#include "devserver/WalletEndpoints.h"

namespace devserver {

GiftOrders::GiftOrders(Database& db, const PublicUrls& urls) : m_db(db), m_urls(urls)
{
    // If the largest existing order id is 41, only orders from 42 on can ever be taken; COALESCE
    // makes an empty table start at 1.
    m_firstOrderId = m_db.integer(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM orders")) + 1;
}

std::optional<QList<GiftOrders::Gift>> GiftOrders::take(qint64 sender, qint64 roomId, int count)
{
    const QPair<qint64, qint64> key(sender, roomId);
    // A pair never seen before starts just before m_firstOrderId, because value() returns 0 for a
    // missing key.
    const qint64 after = std::max(m_announced.value(key), m_firstOrderId - 1);
    const QList<QVariantMap> orders = m_db.rows(
        QStringLiteral("SELECT o.id, o.amount, g.name, g.pic FROM orders o JOIN goods g ON g.id = o.goods_id"
                       " WHERE o.room_id = ? AND o.order_type = ? AND o.status = ? AND o.uid = ? AND o.id > ?"
                       " ORDER BY o.id LIMIT ?"),
        {roomId, int(WalletEndpoints::Gift), WalletEndpoints::kOrderPaid, sender, after, count});
    // Too few orders returns nothing and leaves the mark unchanged, so a later call can still take
    // them.
    if (orders.size() < count)
        return std::nullopt;
    QList<Gift> gifts;
    for (const QVariantMap& order : orders) {
        gifts.append(Gift{order.value("name").toString(), m_urls.file(order.value("pic").toString()),
                          order.value("amount").toLongLong()});
    }
    // With a count of 0 the list is empty and no mark is stored.
    if (!orders.isEmpty())
        m_announced.insert(key, orders.last().value("id").toLongLong());
    return gifts;
}

} // namespace devserver
