#pragma once
// Values exchanged with the instant-messaging service client: login
// parameters, messages with their elements, group and member records, and
// the numbering of conversation kinds, group system events and member tips.
#include "hubprotocol/ImHubProtocol.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace sdk::im {

// Result codes: the service's own (kAlreadySignedIn, kNotSignedIn,
// kNotAllowed, kGroupNotFound, kGroupIdUsedByOther, kGroupIdUsedBySelf,
// kSignatureExpired, ...), and those the client reports besides.
namespace code {
using namespace hubprotocol::im::code;
constexpr int kAlreadyGroupMember = 10013;
} // namespace code

enum class ConversationType { C2C = 1, Group = 2, System = 3 };

// Kinds of group system events. The room layer needs "created" and
// "dismissed" (two kinds: dismissed by the owner, and revoked by the
// service).
namespace groupsystem {
constexpr int kGroupDismissed = hubprotocol::im::kGroupSystemDismissed;
constexpr int kGroupCreated = 6;
constexpr int kGroupRevoked = 11;
} // namespace groupsystem

// Member change tips of a group.
namespace membertip {
constexpr int kJoin = hubprotocol::im::tip::kJoin;
constexpr int kQuit = hubprotocol::im::tip::kQuit;
constexpr int kKicked = 3;
} // namespace membertip

// Flags and filters of the group queries, as the room layer asks them.
constexpr quint64 kGroupInfoFlagMemberNum = 256;
constexpr quint32 kMemberFilterAll = 6;
constexpr quint64 kMemberInfoFlagsIdentifierJoinTimeNameCard = 33;

using hubprotocol::im::kGroupTypeAVChatRoom;

struct LoginParam {
    QString userSig;
    QString accountType;
    QString identifier;
    QString appidAt3rd;
    int sdkAppId = 0;
};

struct Element {
    enum class Kind { Text, Custom, Image, GroupSystem, Other };
    Kind kind = Kind::Other;
    QString text;            // Text
    QByteArray data;         // Custom
    int groupSystemType = 0; // GroupSystem
    QString group;           // GroupSystem: the group the event is about

    static Element makeText(const QString& text)
    {
        Element e;
        e.kind = Kind::Text;
        e.text = text;
        return e;
    }
    static Element makeCustom(const QByteArray& data)
    {
        Element e;
        e.kind = Kind::Custom;
        e.data = data;
        return e;
    }
    static Element makeGroupSystem(int type, const QString& group)
    {
        Element e;
        e.kind = Kind::GroupSystem;
        e.groupSystemType = type;
        e.group = group;
        return e;
    }
    static Element makeOfKind(Kind kind)
    {
        Element e;
        e.kind = kind;
        return e;
    }
};

struct Message {
    QString msgId;
    QDateTime timestamp;
    QString sender;
    bool isSelf = false;
    ConversationType conversationType = ConversationType::Group;
    QString receiver; // the group id for group messages
    QList<Element> elements;
};

struct GroupInfo {
    QString groupId;
    quint32 memberNum = 0;
};

struct MemberInfo {
    QString member;
    qint64 joinTime = 0; // seconds since 1970
    QString nameCard;
};

struct CreateGroupParam {
    QString groupType;
    QList<QString> members;
    QString groupName;
    QString groupId;
};

} // namespace sdk::im
