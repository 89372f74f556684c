#pragma once
// Watches one accepted TCP link before Qt HttpServer reads it: follows the
// framing of its requests (HttpFraming) on the bytes as they arrive, answers
// a request it refuses at once and closes the link, closes a link that
// stays idle too long or takes too long to send a request, and steps aside
// once the link has become a WebSocket.
//
// Qt HttpServer reads every byte a link has on each readyRead; this guard's
// slot is connected before it, so it sees each byte once, first. An upgrade
// to one of the WebSocket paths never reaches Qt HttpServer: the guard
// answers the handshake itself (WebSocketHandshake), takes the socket away
// from Qt HttpServer and hands it to a WebSocketLink (webSocketOpened()).
// An upgrade to any other path is answered 404: Qt HttpServer never sees
// an upgrade.
#include "devserver/HttpFraming.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

class QTcpSocket;

namespace devserver {

class WebSocketLink;

class LinkGuard : public QObject {
    Q_OBJECT
public:
    // timeoutMs: how long a link may stay idle, and how long one request
    // may take to arrive whole. webSocketPaths: where an upgrade is taken.
    LinkGuard(QTcpSocket* socket, qint64 maxBodyBytes, int timeoutMs, QSet<QString> webSocketPaths = {});

    // Between requests on an HTTP link (a WebSocket is never idle).
    bool isIdle() const;
    bool isOpen() const { return !m_closed; }
    // The WebSocket this link became, while it lasts.
    WebSocketLink* webSocket() const { return m_webSocket; }
    qint64 idleSinceMs() const { return m_idleSinceMs; }
    // Closes the link at once (the oldest idle link making room).
    void close();
    // Answers with an envelope of this HTTP status (also its code) and
    // closes the link; extraHeaders are whole header lines.
    void refuse(int status, const QByteArray& extraHeaders = {});

signals:
    // A WebSocket link on this guard's socket; the receiver takes it (its
    // parent is the socket's former parent until then).
    void webSocketOpened(devserver::WebSocketLink* link);

private:
    void onReadyRead();
    void onTimeout();
    void becameIdle();
    void upgrade(qsizetype headBytes);

    QTcpSocket* m_socket;
    QPointer<WebSocketLink> m_webSocket;
    HttpFraming m_framing;
    QTimer m_timer;
    int m_timeoutMs;
    QSet<QString> m_webSocketPaths;
    qint64 m_idleSinceMs = 0;
    bool m_closed = false;
    bool m_upgraded = false;
};

} // namespace devserver
