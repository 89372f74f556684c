/*
 * Rewrites the custom data of a send before members receive it. stamp parses each element as a
 * JSON object and counts the gift messages by their type code. It takes that many of the sender's
 * gift orders for the room in one call, and refuses the whole send when they cannot be taken. Each
 * parsed message then gets the sender's "n" and "a" written over its own, and each gift message
 * gets the next taken gift as "c". senderKeys caches those keys per sender until the database
 * generation changes.
 */
#include "devserver/RoomMessageStamp.h"

#include "devserver/Database.h"
#include "devserver/PublicUrls.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace devserver {

namespace {

// A parse error or a document that is not an object (an array or a scalar) yields nothing, and the
// caller then forwards the bytes unchanged.
std::optional<QJsonObject> parsedRoomMessage(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// White space, a sign, digits: what a receiver makes of a text code.
std::optional<qint64> leadingCode(const QString& text)
{
    // Example: "  -12abc" skips two spaces, reads the sign, then the digits 1 and 2, and gives
    // -12; "abc" and "-" give nothing.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    qint64 value = 0;
    bool anyDigit = false;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        anyDigit = true;
        // Past any code: the exact value no longer matters.
        value = std::min<qint64>(value * 10 + (text.at(i).unicode() - '0'), std::numeric_limits<qint32>::max());
    }
    if (!anyDigit)
        return std::nullopt;
    // The value is capped at the 32-bit maximum, so the result stays within ±2147483647 and
    // negating it cannot overflow.
    return negative ? -value : value;
}

} // namespace

RoomMessageStamp::RoomMessageStamp(Database& db, const PublicUrls& urls) : m_db(db), m_urls(urls), m_gifts(db, urls) {}

std::optional<qint64> RoomMessageStamp::typeOf(const QJsonObject& message)
{
    const QJsonValue type = message.value(QLatin1String("t"));
    if (type.isString())
        return leadingCode(type.toString());
    // A boolean counts as 1 or 0. A number is truncated toward zero and clamped to ±1e18 so that
    // the conversion stays in range, so 220.9 reads as the gift code 220. NaN, infinity, null,
    // arrays and objects give nothing.
    if (type.isBool())
        return type.toBool() ? 1 : 0;
    if (type.isDouble() && std::isfinite(type.toDouble()))
        return qint64(std::clamp(std::trunc(type.toDouble()), -1e18, 1e18));
    return std::nullopt;
}

QJsonObject RoomMessageStamp::senderKeys(qint64 sender)
{
    // Records read since the database last changed are still what it holds.
    if (m_keysGeneration != m_db.generation()) {
        m_keys.clear();
        m_keysGeneration = m_db.generation();
    }
    if (const auto known = m_keys.constFind(sender); known != m_keys.constEnd())
        return *known;
    // A sender with no users row gets empty "n" and "a", which are cached too, so what the client
    // sent for those keys is still overwritten.
    const auto row = m_db.row(QStringLiteral("SELECT nickname, head FROM users WHERE id = ?"), {sender});
    const QJsonObject keys{{"n", row ? row->value("nickname").toString() : QString()},
                           {"a", row ? m_urls.file(row->value("head").toString()) : QString()}};
    m_keys.insert(sender, keys);
    return keys;
}

std::optional<QList<QByteArray>> RoomMessageStamp::stamp(qint64 sender, std::optional<qint64> roomId,
                                                          const QList<QByteArray>& data)
{
    QList<std::optional<QJsonObject>> messages;
    int gifts = 0;
    for (const QByteArray& bytes : data) {
        messages.append(parsedRoomMessage(bytes));
        // The gifts are counted before any message is stamped because all of their orders are
        // taken at once.
        if (messages.last() && typeOf(*messages.last()) == kGiftType)
            ++gifts;
    }
    QList<GiftOrders::Gift> ordered;
    if (gifts > 0) {
        // Without a backend room no order can match, so a send holding a gift is refused. A send
        // without gifts never touches the orders.
        const auto taken = roomId ? m_gifts.take(sender, *roomId, gifts) : std::nullopt;
        if (!taken)
            return std::nullopt;
        ordered = *taken;
    }
    QJsonObject keys;
    QList<QByteArray> stamped;
    for (qsizetype i = 0; i < data.size(); ++i) {
        // Data that did not parse passes through byte for byte.
        if (!messages[i]) {
            stamped.append(data[i]);
            continue;
        }
        // The keys are read at most once per call, and never when no element parsed, so such a
        // send queries no users.
        if (keys.isEmpty())
            keys = senderKeys(sender);
        QJsonObject message = *messages[i];
        for (auto key = keys.constBegin(); key != keys.constEnd(); ++key)
            message.insert(key.key(), key.value());
        // The type is read again from the merged object, which only gained "n" and "a", so it
        // agrees with the counting pass. Each gift message consumes the next gift in the order
        // take returned them.
        if (typeOf(message) == kGiftType) {
            const GiftOrders::Gift gift = ordered.takeFirst();
            message.insert(QLatin1String("c"), QJsonObject{{"name", gift.name}, {"pic", gift.pic}, {"price", gift.price}});
        }
        stamped.append(QJsonDocument(message).toJson(QJsonDocument::Indented));
    }
    return stamped;
}

} // namespace devserver
