#pragma once
// The listening socket of the front end: every accepted link gets a
// LinkGuard before Qt HttpServer sees it, and open links are capped below
// the process's descriptor limit; links lingering after a refusal count
// too. At the cap a new link closes, the first there is of: the oldest
// link lingering after its refusal, the HTTP link that has been idle
// longest, the link whose request head began arriving longest ago (an
// honest head comes at once), the oldest WebSocket that no hub has signed
// in, the oldest WebSocket that no user
// holds (a push link signs in with the application key every client
// carries), and, while WebSockets hold more than their share of the cap,
// the oldest WebSocket: HTTP always gets in. When there is none, the new
// link is answered 503 and closed (and lingers, counted, like any refused
// link). Bodies under way are bounded in bytes, and per address to a
// quarter of the cap (BodyBudget), so uploads never hold every link.
// Accepting never stops. Upgrades to the
// WebSocket paths come out as WebSocketLinks (webSocketOpened()).
#include <functional>
#include <memory>

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTcpServer>

namespace devserver {

class BodyBudget;
class LinkGuard;
class WebSocketLink;

class LinkServer : public QTcpServer {
    Q_OBJECT
public:
    // Descriptors kept free for the database, stored files and helpers.
    static constexpr int kReservedDescriptors = 64;
    static constexpr int kMaxLinks = 4096;
    // Connections the kernel completes before the service accepts them: a
    // burst of clients connecting at once is not cut off.
    static constexpr int kListenBacklog = 1024;
    // The part of the cap WebSockets never take from HTTP (one eighth).
    static constexpr int kHttpShareDivisor = 8;
    // The part of the cap one address may hold with bodies under way (a
    // quarter): every local client is 127.0.0.1, so this is far above what
    // the project's clients and tests hold at once.
    static constexpr int kAddressShareDivisor = 4;

    // Whether a signed-in WebSocket is held by a user (the hubs know); by
    // default every signed-in one is.
    using HeldByUser = std::function<bool(const WebSocketLink&)>;

    // maxHeldBodyBytes: what the bodies under way may hold in all.
    LinkServer(qint64 maxBodyBytes, qint64 maxHeldBodyBytes, int timeoutMs, QObject* parent = nullptr);
    ~LinkServer() override;

    int maxLinks() const { return m_maxLinks; }
    // The paths on which links accepted from now on may become WebSockets.
    void setWebSocketPaths(QSet<QString> paths) { m_webSocketPaths = std::move(paths); }
    void setHeldByUser(HeldByUser heldByUser) { m_heldByUser = std::move(heldByUser); }

signals:
    // The receiver takes the link (until then a child of this server).
    void webSocketOpened(devserver::WebSocketLink* link);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    int openLinks();
    // Closes the link that is to make room for a new one; false when none may.
    bool makeRoom();
    LinkGuard* oldestIdle() const;
    LinkGuard* oldestLingering() const;
    LinkGuard* slowestHead() const;
    // The oldest open WebSocket the test accepts, and how many are open.
    WebSocketLink* oldestWebSocket(const std::function<bool(const WebSocketLink&)>& test, int* open = nullptr) const;
    bool isHeldByUser(const WebSocketLink& link) const;

    qint64 m_maxBody;
    int m_timeoutMs;
    int m_maxLinks;
    QSet<QString> m_webSocketPaths;
    HeldByUser m_heldByUser;
    std::shared_ptr<BodyBudget> m_budget;
    QList<QPointer<LinkGuard>> m_links;
};

} // namespace devserver
