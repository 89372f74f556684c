#pragma once
// Watches one accepted TCP link before Qt HttpServer reads it: follows the
// framing of its requests (HttpFraming) on the bytes as they arrive, answers
// a request it refuses at once and closes the link, closes a link that
// stays idle too long or takes too long to send a request, and steps aside
// once the link has become a WebSocket.
//
// Qt HttpServer reads every byte a link has on each readyRead; this guard's
// slot is connected before it, so it sees each byte once, first.
#include "devserver/HttpFraming.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace devserver {

class LinkGuard : public QObject {
    Q_OBJECT
public:
    // timeoutMs: how long a link may stay idle, and how long one request
    // may take to arrive whole.
    LinkGuard(QTcpSocket* socket, qint64 maxBodyBytes, int timeoutMs);

    // Between requests on an HTTP link (a WebSocket is never idle).
    bool isIdle() const;
    bool isOpen() const { return !m_closed; }
    bool isWebSocket() const { return m_upgraded; }
    QHostAddress peerAddress() const;
    quint16 peerPort() const;
    qint64 idleSinceMs() const { return m_idleSinceMs; }
    // Closes the link at once (the oldest idle link making room).
    void close();
    // An upgraded link is closed at the timeout unless a hub takes it.
    void takenByHub();
    // Answers with an envelope of this HTTP status (also its code) and
    // closes the link.
    void refuse(int status);

private:
    void onReadyRead();
    void onTimeout();
    void becameIdle();

    QTcpSocket* m_socket;
    HttpFraming m_framing;
    QTimer m_timer;
    int m_timeoutMs;
    qint64 m_idleSinceMs = 0;
    bool m_closed = false;
    bool m_upgraded = false;
};

} // namespace devserver
