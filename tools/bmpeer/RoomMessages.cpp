/*
 * Builds the wire form of room messages and judges received ones. build writes one JSON object
 * under the one-letter keys below. check parses received custom data and drops it in three cases:
 * it is not an object, its "u" is not the sender the IM service reported, or it carries a
 * host-only code from anyone but the given host uid.
 */
#include "tools/bmpeer/RoomMessages.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace bmpeer::roommessage {

namespace {
constexpr const char* kKeyType = "t";
constexpr const char* kKeyUid = "u";
constexpr const char* kKeyName = "n";
constexpr const char* kKeyAvatar = "a";
constexpr const char* kKeyContent = "c";
} // namespace

bool isHostOnly(qint64 type)
{
    return type == kEndRoom || type == kLiveStarted || type == kShowPicture || type == kClosePicture;
}

QByteArray build(int type, const Sender& sender, const std::optional<QJsonValue>& content)
{
    QJsonObject object;
    // The code is stored as decimal text, so 200 becomes "200".
    object.insert(QLatin1String(kKeyType), QString::number(type));
    object.insert(QLatin1String(kKeyUid), sender.uid);
    if (!sender.name.isEmpty())
        object.insert(QLatin1String(kKeyName), sender.name);
    if (!sender.avatar.isEmpty())
        object.insert(QLatin1String(kKeyAvatar), sender.avatar);
    // A null or undefined value counts as no content, so "c" is left out.
    if (content && !content->isNull() && !content->isUndefined())
        object.insert(QLatin1String(kKeyContent), *content);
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
    // Kept in the verdict from here on, so a message dropped for its sender or its code still
    // carries the parsed object; only a parse failure leaves it empty.
    verdict.object = document.object();
    verdict.message = BLMessage(verdict.object);

    // "u" names the sender as a decimal text (or a number); anything else,
    // or another id than the one the service authenticated, is not the
    // sender's own message.
    const QJsonValue uid = verdict.object.value(QLatin1String(kKeyUid));
    const bool uidIsId = uid.isString() || uid.isDouble();
    if (received.from.isEmpty() || !uidIsId || verdict.message.senderID != received.from) {
        verdict.reason = QString::fromLatin1(kSenderMismatch);
        return verdict;
    }
    // An empty host uid makes every host-only code a drop.
    if (isHostOnly(verdict.message.type) && (hostUid.isEmpty() || received.from != hostUid)) {
        verdict.reason = QString::fromLatin1(kHostOnly);
        return verdict;
    }
    verdict.accepted = true;
    return verdict;
}

} // namespace bmpeer::roommessage
