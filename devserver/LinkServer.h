#pragma once
// The listening socket of the front end: every accepted link gets a
// LinkGuard before Qt HttpServer sees it, and open links are capped below
// the process's descriptor limit. At the cap a new link closes the HTTP
// link that has been idle longest, or else the oldest WebSocket that no hub
// has signed in; when there is neither, the new link is answered 503 and
// closed. Accepting never stops. Upgrades to the WebSocket paths
// come out as WebSocketLinks (webSocketOpened()).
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

    LinkServer(qint64 maxBodyBytes, int timeoutMs, QObject* parent = nullptr);

    int maxLinks() const { return m_maxLinks; }
    // The paths on which links accepted from now on may become WebSockets.
    void setWebSocketPaths(QSet<QString> paths) { m_webSocketPaths = std::move(paths); }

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
    WebSocketLink* oldestUnsignedWebSocket() const;

    qint64 m_maxBody;
    int m_timeoutMs;
    int m_maxLinks;
    QSet<QString> m_webSocketPaths;
    QList<QPointer<LinkGuard>> m_links;
};

} // namespace devserver
