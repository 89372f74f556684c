#pragma once
// The push hub (/ws/push): the stand-in of the outside push service. A push
// client signs in with the application's id and key (any other pair is
// refused) and gets a client id with a secret, which it presents again at
// its next connection to keep that id; an id presented without its secret
// gets a fresh one, so nobody takes over another device's payloads. Payloads
// sent to an id whose client is not connected wait (at most
// kMaxWaitingPerClient for one id, kMaxWaiting in all) and go out, marked
// offline, right after its next sign-in. At most kMaxClients ids are kept:
// a new one makes room by forgetting an id not online, those that never
// came back first (PushClientIds), with what waits for it. State lives in
// memory for the life of the process. Protocol: PROTOCOL.md.
#include "devserver/HubLink.h"
#include "devserver/PushClientIds.h"

#include "hubprotocol/PushHubProtocol.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

namespace devserver {

class PushHub : public QObject {
    Q_OBJECT
public:
    struct App {
        QString id;
        QString key;
    };
    static constexpr int kMaxWaitingPerClient = 100;
    static constexpr int kMaxWaiting = 10000;
    // Client ids kept at once; past it a new one makes room.
    static constexpr int kMaxClients = 100000;

    explicit PushHub(App app, QObject* parent = nullptr);
    ~PushHub() override;

    void accept(std::unique_ptr<WebSocketLink> socket);

    struct Sent {
        QString taskId;
        bool online = false; // delivered now; otherwise it waits
    };
    // Sends the payload to the client id, or nothing when too many payloads
    // wait already. The payload is at most kMaxPayloadBytes. Throws ApiError
    // (not found) for an id no device holds: never handed out, or forgotten.
    std::optional<Sent> send(const QString& clientId, const QByteArray& payload);
    bool isOnline(const QString& clientId) const { return m_online.contains(clientId); }
    // The device token the client of that id reported last.
    QString deviceToken(const QString& clientId) const { return m_deviceTokens.value(clientId); }

    static bool isClientId(const QString& text);

private:
    struct Waiting {
        QString taskId;
        QString messageId;
        QByteArray payload;
    };

    void login(HubLink* link, qint64 id, const QJsonObject& args);
    void reportDeviceToken(HubLink* link, qint64 id, const QJsonObject& args);
    void onClosed(HubLink* link);
    // Forgets an id that made room for a new one, with what waits for it.
    void forget(const QString& clientId);
    void deliver(HubLink* link, const Waiting& waiting, bool offline);
    void deliverWaiting(const QString& clientId, HubLink* link);

    App m_app;
    HubOps m_ops;
    PushClientIds m_clients{kMaxClients};
    QHash<QString, HubLink*> m_online;
    QHash<HubLink*, QString> m_clientOf;
    QHash<QString, std::deque<Waiting>> m_waiting;
    QHash<QString, QString> m_deviceTokens;
    int m_waitingCount = 0;
    qint64 m_nextLink = 1;
    quint64 m_nextTask = 1;
};

} // namespace devserver
