#pragma once
// The server's half of a WebSocket opening handshake, judged from the
// upgrade request that HttpFraming kept:
//
//     const WebSocketHandshake handshake(framing.upgradeHead());
//     if (!handshake.isValid())
//         ... answer 400 with handshake.refusalHeaders() and close ...
//     socket->write(handshake.switchingAnswer());
//
// A valid request is a GET of HTTP/1.1 with a Host, "Upgrade: websocket",
// "Connection" naming "Upgrade", a key of 16 bytes in base64 and version 13.
// A wrong version is refused with the version this side speaks, so that the
// client may try again with it. No subprotocol and no extension is agreed.
#include "devserver/HttpFraming.h"

#include <QByteArray>
#include <QString>

namespace devserver {

class WebSocketHandshake {
public:
    static constexpr const char* kVersion = "13";

    explicit WebSocketHandshake(const HttpFraming::Head& head);

    bool isValid() const { return m_valid; }
    // The path of the request's target, percent escapes decoded.
    const QString& path() const { return m_path; }
    // "HTTP/1.1 101 Switching Protocols" with the key's accept value.
    QByteArray switchingAnswer() const;
    // Header lines (each ending in CRLF) that go with the 400 of an invalid
    // request.
    QByteArray refusalHeaders() const;

    // The Sec-WebSocket-Accept value of a client's key.
    static QByteArray acceptValue(const QByteArray& key);
    // The path of a request target (origin or absolute form).
    static QString targetPath(const QByteArray& target);

private:
    QString m_path;
    QByteArray m_key;
    bool m_valid = false;
    bool m_wrongVersion = false;
};

} // namespace devserver
