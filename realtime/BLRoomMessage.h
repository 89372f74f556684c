#pragma once
// Room messages as the live room exchanges them: custom data in the room's
// chat group holding one pretty-printed JSON object {"t": code as decimal
// text, "u": sender id, "n": name, "a": avatar address, "c": content}.
//
// What a receiver takes: the sender is the one the IM service
// authenticated, so a message whose "u" names somebody else is dropped, and
// the codes only a host sends (the end of the room, the start of the live,
// showing and closing a picture) are taken from the room's host only.
#include "realtime/BLMessage.h"
#include "realtime/BMIMMessage.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

enum BLRoomMessageType : qint32 {
    BLRoomMessageTypeEnterRoom = 101,
    BLRoomMessageTypeEndRoom = 103,
    BLRoomMessageTypeLiveStarted = 105,
    BLRoomMessageTypeComment = 200,
    BLRoomMessageTypeLike = 210,
    BLRoomMessageTypeFirstLike = 211,
    BLRoomMessageTypeGift = 220,
    BLRoomMessageTypeFollow = 230,
    BLRoomMessageTypeShowPicture = 300,
    BLRoomMessageTypeClosePicture = 301,
    BLRoomMessageTypeHostNotice = 511,
};

namespace BLRoomMessage {

bool isHostOnly(qint64 type);

struct Sender {
    QString uid;
    QString name;
    QString avatar;
};

// The wire form of a message of this code from this sender; "n" and "a"
// are always there ("" when the sender has none), "c" only with content.
QByteArray build(qint32 type, const Sender& sender, const std::optional<QJsonValue>& content = std::nullopt);

struct Verdict {
    bool accepted = false;
    // Why a message was dropped; empty when accepted.
    QString reason;
    QJsonObject object;
    BLMessage message;
};

// Decides on one custom-data message of the room's chat group.
Verdict check(const BMIMMessage& received, const QString& hostUid);

// Reasons of a dropped message.
constexpr const char* kNotAnObject = "not a JSON object";
constexpr const char* kSenderMismatch = "sender mismatch";
constexpr const char* kHostOnly = "host-only code from a non-host";

} // namespace BLRoomMessage
