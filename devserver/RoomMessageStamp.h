#pragma once
// What the IM hub vouches for in the room messages it forwards. A room
// message is custom data holding one JSON object {"t": code, "u": sender id,
// "n": name, "a": avatar address, "c": content}; receivers show "n" and "a",
// so the hub writes them from the sender's own record, whatever the sender
// put there. A gift message (code 220) goes out only for a gift order the
// sender placed in that room, and carries the gift that order bought. Data
// that is not a JSON object is no room message and goes out as it came.
#include "devserver/GiftOrders.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>

#include <optional>

namespace devserver {

class Database;
class PublicUrls;

class RoomMessageStamp {
public:
    static constexpr qint64 kGiftType = 220;

    RoomMessageStamp(Database& db, const PublicUrls& urls);

    // The data of each custom element as the members receive it, in order;
    // nothing when the send is refused (a gift without its order). `roomId`
    // is the backend room of the group, if it has one.
    std::optional<QList<QByteArray>> stamp(qint64 sender, std::optional<qint64> roomId, const QList<QByteArray>& data);

    // The code of a room message as receivers read "t": the leading integer
    // of its text, or the number; nothing when it has none.
    static std::optional<qint64> typeOf(const QJsonObject& message);

private:
    QJsonObject senderKeys(qint64 sender);

    Database& m_db;
    const PublicUrls& m_urls;
    GiftOrders m_gifts;
    // The "n" and "a" of recent senders, while the database is unchanged.
    QHash<qint64, QJsonObject> m_keys;
    quint64 m_keysGeneration = 0;
};

} // namespace devserver
