#pragma once
// The one place where the server meets TCP: a listening socket of our own on
// a loopback address, handed to Qt HttpServer, whose requests go to one
// handler. WebSocket upgrades on the same port to the paths named in
// setWebSocketPaths() never reach Qt HttpServer: the link's guard answers
// them and webSocketOpened() hands on the link; an upgrade to any other path
// is answered 404. A handler that throws is answered 500 and logged. A
// request with "Connection: close" has its link closed after the answer.
// A handler may answer later (HttpReply::later): the link's next answers
// wait behind it, so every link gets its answers in the order it asked,
// the guard's refusals included (LinkGuard). An answer with a delay (a
// development fault) comes that much later, the same way. Every answer is
// written as encodeReply() makes it.
#include "devserver/HttpReply.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QList>
#include <QHostAddress>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>


namespace devserver {

class LinkGuard;
class LinkServer;
class WebSocketLink;

class HttpFrontend : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<HttpReply(const QHttpServerRequest&)>;

    explicit HttpFrontend(Handler handler, QObject* parent = nullptr);

    // Listens on a loopback address only; false with a reason otherwise.
    // Links are guarded (LinkServer): requests over maxBodyBytes are refused
    // before their body is read, and a link idle for timeoutMs is closed.
    // The bodies under way hold at most setMaxHeldBodyBytes() in all (set
    // before listening).
    static constexpr qint64 kDefaultMaxHeldBodyBytes = 64 * 1024 * 1024;
    void setMaxHeldBodyBytes(qint64 bytes) { m_maxHeldBodyBytes = bytes; }
    bool listenOn(const QHostAddress& address, quint16 port, qint64 maxBodyBytes, int timeoutMs, QString* error);
    quint16 port() const;

    // The paths on which a WebSocket upgrade is taken (for links accepted
    // from now on).
    void setWebSocketPaths(QSet<QString> paths);
    // Which signed-in WebSockets a user holds: the others give way first
    // when links run short (see LinkServer).
    void setWebSocketHeldByUser(std::function<bool(const WebSocketLink&)> heldByUser);

signals:
    // An upgraded link; the receiver takes it.
    void webSocketOpened(devserver::WebSocketLink* link);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    // An answer of a link that waits for one before it.
    struct Queued {
        HttpReply reply;
        bool ready = false;
        bool close = false;
    };
    using Queue = QList<std::shared_ptr<Queued>>;

    HttpReply answer(const QHttpServerRequest& request);
    // The guard of the link Qt HttpServer took a request of, told so.
    static LinkGuard* takenFrom(QTcpSocket* socket);
    static HttpReply heldBack(HttpFrontend* frontend, HttpReply reply);
    void queue(QTcpSocket* socket, HttpReply reply, bool close);
    // Writes the link's answers that are ready, in order, up to the first
    // that is not.
    void flush(QTcpSocket* socket);
    static void writeAnswer(QTcpSocket* socket, const HttpReply& reply, bool close);
    static LinkGuard* guardOf(QTcpSocket* socket);

    Handler m_handler;
    QHash<QTcpSocket*, Queue> m_queues;
    QSet<QString> m_webSocketPaths;
    QPointer<LinkServer> m_tcp;
    qint64 m_maxHeldBodyBytes = kDefaultMaxHeldBodyBytes;
};

} // namespace devserver
