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
    // A body arrives at this rate at least, on average after its first
    // timeoutMs: a slow but honest upload gets in, a trickle does not.
    static constexpr qint64 kMinBodyBytesPerSecond = 8 * 1024;

    // timeoutMs: how long a link may stay idle, how long a request's head
    // may take to arrive whole, and how long its body may pause between
    // bytes. webSocketPaths: where an upgrade is taken.
    LinkGuard(QTcpSocket* socket, qint64 maxBodyBytes, int timeoutMs, QSet<QString> webSocketPaths = {});

    // Between requests on an HTTP link whose answers are all out (a
    // WebSocket is never idle).
    bool isIdle() const;
    // While an answer of this link is still being made (HttpFrontend), the
    // link is not idle: neither the idle timeout nor a new link closes it.
    void setAnswering(bool answering);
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
    void bodyArrived(qsizetype bytes);
    void upgrade(qsizetype headBytes);

    QTcpSocket* m_socket;
    QPointer<WebSocketLink> m_webSocket;
    HttpFraming m_framing;
    QTimer m_timer;
    int m_timeoutMs;
    QSet<QString> m_webSocketPaths;
    qint64 m_idleSinceMs = 0;
    // Of the body under way: when it started and its bytes so far.
    qint64 m_bodySinceMs = -1;
    qint64 m_bodyBytes = 0;
    bool m_closed = false;
    bool m_upgraded = false;
    bool m_answering = false;
};

} // namespace devserver
