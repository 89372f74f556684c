#pragma once
// The gift orders a listener placed in a room and has not announced yet.
// Each paid gift order stands for one gift message in the room's chat
// group: the IM hub takes the oldest unannounced order of the sender for
// that room and announces the gift the order bought. Orders placed before
// this object was made count as announced, so a restart opens no old
// orders to replay.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace devserver {

class Database;
class PublicUrls;

class GiftOrders {
public:
    struct Gift {
        QString name;
        QString pic; // the gift's picture address
        qint64 price = 0;
    };

    GiftOrders(Database& db, const PublicUrls& urls);

    // Takes the `count` oldest unannounced gift orders of the sender for
    // the room; nothing when there are fewer, and then nothing is taken.
    std::optional<QList<Gift>> take(qint64 sender, qint64 roomId, int count);

private:
    Database& m_db;
    const PublicUrls& m_urls;
    // The last announced order id per sender and room.
    QHash<QPair<qint64, qint64>, qint64> m_announced;
    qint64 m_firstOrderId = 0;
};

} // namespace devserver
