#pragma once
// The one place where the server meets TCP: a listening socket of our own on
// a loopback address, handed to Qt HttpServer, whose requests go to one
// handler. WebSocket upgrades on the same port are taken by Qt HttpServer
// itself (it is built with Qt WebSockets): a hub attaches by naming its
// paths, connecting to newWebSocketConnection() and taking
// nextPendingWebSocketConnection() (its requestUrl() tells which hub it is
// for); an upgrade to any other path, or while nothing is connected, is
// answered 404.
#include "devserver/HttpReply.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QPointer>
#include <QSet>
#include <functional>

class QWebSocket;


namespace devserver {

class LinkServer;

class HttpFrontend : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<HttpReply(const QHttpServerRequest&)>;

    explicit HttpFrontend(Handler handler, QObject* parent = nullptr);

    // Listens on a loopback address only; false with a reason otherwise.
    // Links are guarded (LinkServer): requests over maxBodyBytes are refused
    // before their body is read, and a link idle for timeoutMs is closed.
    bool listenOn(const QHostAddress& address, quint16 port, qint64 maxBodyBytes, int timeoutMs, QString* error);
    quint16 port() const;

    // Tells the guard of the link that a hub took it.
    void webSocketTaken(const QWebSocket& socket);

    // The paths on which a WebSocket upgrade is taken.
    void setWebSocketPaths(QSet<QString> paths) { m_webSocketPaths = std::move(paths); }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void write(const QHttpServerRequest& request, QTcpSocket* socket, const HttpReply& reply);

    Handler m_handler;
    QSet<QString> m_webSocketPaths;
    QPointer<LinkServer> m_tcp;
};

} // namespace devserver
