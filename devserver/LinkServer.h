#pragma once
// The listening socket of the front end: every accepted link gets a
// LinkGuard before Qt HttpServer sees it, and open links are capped below
// the process's descriptor limit. At the cap a new link closes, the first
// there is of: the HTTP link that has been idle longest, the oldest
// WebSocket that no hub has signed in, the oldest WebSocket that no user
// holds (a push link signs in with the application key every client
// carries), and, while WebSockets hold more than their share of the cap,
// the oldest WebSocket: HTTP always gets in. When there is none, the new
// link is answered 503 and closed. Accepting never stops. Upgrades to the
// WebSocket paths come out as WebSocketLinks (webSocketOpened()).
#include <functional>

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTcpServer>

namespace devserver {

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

    // Whether a signed-in WebSocket is held by a user (the hubs know); by
    // default every signed-in one is.
    using HeldByUser = std::function<bool(const WebSocketLink&)>;

    LinkServer(qint64 maxBodyBytes, int timeoutMs, QObject* parent = nullptr);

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
    // The oldest open WebSocket the test accepts, and how many are open.
    WebSocketLink* oldestWebSocket(const std::function<bool(const WebSocketLink&)>& test, int* open = nullptr) const;
    bool isHeldByUser(const WebSocketLink& link) const;

    qint64 m_maxBody;
    int m_timeoutMs;
    int m_maxLinks;
    QSet<QString> m_webSocketPaths;
    HeldByUser m_heldByUser;
    QList<QPointer<LinkGuard>> m_links;
};

} // namespace devserver
