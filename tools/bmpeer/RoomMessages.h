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

namespace bmpeer::roommessage {

constexpr int kEnterRoom = 101;
constexpr int kEndRoom = 103;
constexpr int kLiveStarted = 105;
constexpr int kComment = 200;
constexpr int kLike = 210;
constexpr int kFirstLike = 211;
constexpr int kGift = 220;
constexpr int kFollow = 230;
constexpr int kShowPicture = 300;
constexpr int kClosePicture = 301;
constexpr int kHostNotice = 511;

bool isHostOnly(qint64 type);

struct Sender {
    QString uid;
    QString name;
    QString avatar;
};

// The wire form of a message of this code from this sender; "n" and "a"
// are left out when the sender has none, "c" when there is no content.
QByteArray build(int type, const Sender& sender, const std::optional<QJsonValue>& content = std::nullopt);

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

} // namespace bmpeer::roommessage
