#pragma once
// The instant-messaging hub (/ws/im): sign-in with user id and "txSign",
// one online link per account (a newer sign-in pushes the older link
// offline), room chat groups ("AVChatRoom") that only the host of the
// backend room with that id creates, membership with join and leave tips,
// member count and list, and messages stamped with the authenticated sender
// and delivered to the other members in the order they arrived; room
// messages carry the sender's name and avatar from its record, and gifts
// only what the sender ordered (RoomMessageStamp). Groups
// (id, owner, name, dismissed) are stored with the rooms and survive a
// restart; their members are online links only. Protocol: PROTOCOL.md.
#include "devserver/HubLink.h"
#include "devserver/RoomMessageStamp.h"

#include "hubprotocol/ImHubProtocol.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <map>
#include <memory>

class QTimer;
namespace devserver {

class Database;
class PublicUrls;
class TxSign;

namespace imcode = hubprotocol::im::code;

class ImHub : public QObject {
    Q_OBJECT
public:
    ImHub(Database& db, const TxSign& txSign, const PublicUrls& urls, QObject* parent = nullptr);
    ~ImHub() override;

    void accept(std::unique_ptr<WebSocketLink> socket);
    // The account's signature runs out now: its online link hears
    // "sigExpired" and is signed out, as when the signature's time is up.
    // False when the account is not online.
    bool expireSignature(qint64 uid);

private:
    struct Member {
        qint64 joinedSeconds = 0;
        quint64 order = 0;
    };
    struct Group {
        qint64 owner = 0;
        QString name;
        std::map<qint64, Member> members;
    };

    void loadGroups();
    void onClosed(HubLink* link);

    void login(HubLink* link, qint64 id, const QJsonObject& args);
    void logout(HubLink* link, qint64 id, const QJsonObject& args);
    void createGroup(HubLink* link, qint64 id, const QJsonObject& args);
    void joinGroup(HubLink* link, qint64 id, const QJsonObject& args);
    void quitGroup(HubLink* link, qint64 id, const QJsonObject& args);
    void deleteGroup(HubLink* link, qint64 id, const QJsonObject& args);
    void groupInfo(HubLink* link, qint64 id, const QJsonObject& args);
    void groupMembers(HubLink* link, qint64 id, const QJsonObject& args);
    void send(HubLink* link, qint64 id, const QJsonObject& args);

    // Ends the link's sign-in: the account goes offline and leaves its groups.
    void signOut(HubLink* link);
    void armExpiry(HubLink* link, qint64 expiresAtSeconds);
    void addMember(const QString& groupId, Group& group, qint64 uid);
    void removeMember(const QString& groupId, Group& group, qint64 uid);
    // Sends a text to the online members of a group but one.
    void broadcast(const Group& group, qint64 except, const QString& text);
    QJsonObject memberJson(qint64 uid, const Member& member);
    QString nameCard(qint64 uid);

    Database& m_db;
    const TxSign& m_txSign;
    RoomMessageStamp m_roomMessages;
    HubOps m_ops;
    QHash<QString, Group> m_groups;
    QHash<qint64, QSet<QString>> m_groupsOf;
    QHash<qint64, HubLink*> m_online;
    QHash<HubLink*, QTimer*> m_expiry;
    quint64 m_joinOrder = 0;
    quint64 m_messageSeq = 0;
};

} // namespace devserver
