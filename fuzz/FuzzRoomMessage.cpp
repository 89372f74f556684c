// Room messages as they come out of the chat group: any bytes from any
// sender, with or without being the room's host, through the decision on
// the sender and the decoding into the comment list's record. Nothing may
// crash, and nothing a member forges may pass as another sender's.
#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "realtime/BLRoomMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the sender and whether it hosts the room.
    BMIMMessage received;
    received.type = BMIMMessage::Custom;
    received.from = QString::number(data[0] & 0x7);
    const QString host = (data[0] & 0x8) ? received.from : QStringLiteral("99");
    received.customData = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const BLRoomMessage::Verdict verdict = BLRoomMessage::check(received, host);
    if (!verdict.accepted)
        return 0;
    if (verdict.message.senderID != received.from)
        std::abort();
    if (BLRoomMessage::isHostOnly(verdict.message.type) && received.from != host)
        std::abort();
    // What the list shows of a comment, and the content the handlers read.
    const QJsonValue content = verdict.object.value(QLatin1String(BLMessage::kKeyContent));
    (void)(content.isString() ? content.toString().size() : 0);
    if (verdict.message.contentDic)
        (void)verdict.message.contentDic->value(QStringLiteral("imageUrl")).toString();
    // Building a message back from what was read never fails either.
    (void)BLRoomMessage::build(qint32(verdict.message.type),
                               {verdict.message.senderID, verdict.message.senderName, verdict.message.headImageUrl},
                               content.isUndefined() ? std::nullopt : std::optional<QJsonValue>(content));
    return 0;
}
