#pragma once
// The audio-room hub (/ws/audio): sign-in as on the IM hub, rooms entered by
// the backend room's short id (100000 + room id) with a role and authority
// bits that the hub cuts down to what the user may have (only the room's
// host creates the room and sends audio), endpoint events when a member
// starts or stops sending, and 20 ms frames of 16-bit stereo 48 kHz
// forwarded from the speaker to everybody else who may receive. The room
// closes when its host leaves or the host's link drops; the others are told
// with 1005. The hub never mixes: each client mixes what it receives.
// Protocol: PROTOCOL.md.
#include "devserver/HubLink.h"

#include "hubprotocol/AudioHubProtocol.h"

#include <QHash>
#include <QObject>
#include <memory>
#include <vector>

namespace devserver {

class Database;
class TxSign;

namespace audiocode = hubprotocol::audio::code;
namespace audioauth = hubprotocol::audio::auth;

class AudioHub : public QObject {
    Q_OBJECT
public:
    AudioHub(Database& db, const TxSign& txSign, QObject* parent = nullptr);
    ~AudioHub() override;

    void accept(std::unique_ptr<WebSocketLink> socket);

private:
    struct Member {
        HubLink* link = nullptr;
        quint64 auth = 0;
        bool sending = false;
    };
    struct Room {
        qint64 owner = 0;
        std::vector<Member> members;
        Member* find(HubLink* link);
    };

    void onBinary(HubLink* link, const QByteArray& data);
    void onClosed(HubLink* link);

    void login(HubLink* link, qint64 id, const QJsonObject& args);
    void enter(HubLink* link, qint64 id, const QJsonObject& args);
    void exit(HubLink* link, qint64 id, const QJsonObject& args);
    void setSending(HubLink* link, qint64 id, const QJsonObject& args);
    void changeAuthority(HubLink* link, qint64 id, const QJsonObject& args);

    // Takes the link out of its room; the host's leaving closes the room.
    void leaveRoom(HubLink* link);
    void announce(Room& room, HubLink* except, int eventId, qint64 uid);

    Database& m_db;
    const TxSign& m_txSign;
    HubOps m_ops;
    QHash<quint32, Room> m_rooms;
    QHash<HubLink*, quint32> m_roomOf;
    QHash<qint64, HubLink*> m_online;
};

} // namespace devserver
