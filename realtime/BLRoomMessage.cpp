#include "realtime/BLRoomMessage.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace BLRoomMessage {

bool isHostOnly(qint64 type)
{
    return type == BLRoomMessageTypeEndRoom || type == BLRoomMessageTypeLiveStarted || type == BLRoomMessageTypeShowPicture
           || type == BLRoomMessageTypeClosePicture;
}

QByteArray build(qint32 type, const Sender& sender, const std::optional<QJsonValue>& content)
{
    QJsonObject object;
    object.insert(QLatin1String(BLMessage::kKeyType), QString::number(type));
    object.insert(QLatin1String(BLMessage::kKeyUid), sender.uid);
    // Readers find every sender key: a missing name or avatar is "".
    object.insert(QLatin1String(BLMessage::kKeyName), sender.name);
    object.insert(QLatin1String(BLMessage::kKeyAvatar), sender.avatar);
    if (content && !content->isNull() && !content->isUndefined())
        object.insert(QLatin1String(BLMessage::kKeyContent), *content);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

Verdict check(const BMIMMessage& received, const QString& hostUid)
{
    Verdict verdict;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(received.customData, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        verdict.reason = QString::fromLatin1(kNotAnObject);
        return verdict;
    }
    verdict.object = document.object();
    verdict.message = BLMessage(verdict.object);

    // "u" names the sender as a decimal text (or a number); anything else,
    // or another id than the one the service authenticated, is not the
    // sender's own message.
    const QJsonValue uid = verdict.object.value(QLatin1String(BLMessage::kKeyUid));
    const bool uidIsId = uid.isString() || uid.isDouble();
    if (received.from.isEmpty() || !uidIsId || verdict.message.senderID != received.from) {
        verdict.reason = QString::fromLatin1(kSenderMismatch);
        return verdict;
    }
    if (isHostOnly(verdict.message.type) && (hostUid.isEmpty() || received.from != hostUid)) {
        verdict.reason = QString::fromLatin1(kHostOnly);
        return verdict;
    }
    verdict.accepted = true;
    return verdict;
}

} // namespace BLRoomMessage
