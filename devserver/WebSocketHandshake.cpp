/*
 * Judges an HTTP upgrade request as a WebSocket opening handshake and builds the server's answers
 * to it. The constructor decides validity once from the kept head and stores the key.
 * switchingAnswer derives the accept value from that key. refusalHeaders names this side's version
 * only when a version mismatch was part of the refusal.
 */
#include "devserver/WebSocketHandshake.h"

#include <QCryptographicHash>
#include <QUrl>

namespace devserver {

namespace {

// The fixed text RFC 6455 appends to the client's key.
constexpr QByteArrayView kKeyGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Matches a token in a comma-separated header list, ignoring case and the spaces around items:
// "keep-alive, Upgrade" names "upgrade".
bool namesToken(const QByteArray& list, QByteArrayView token)
{
    for (const QByteArray& item : list.split(',')) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isKey(const QByteArray& key)
{
    // Decoding stops at any character outside base64, so the check fails for such a key even if
    // the rest would decode to 16 bytes.
    const auto decoded = QByteArray::fromBase64Encoding(key, QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == 16;
}

} // namespace

WebSocketHandshake::WebSocketHandshake(const HttpFraming::Head& head)
    : m_path(targetPath(head.target)), m_key(head.webSocketKey)
{
    // Kept apart from m_valid so that refusalHeaders can tell a version mismatch from the other
    // faults.
    m_wrongVersion = head.webSocketVersion != kVersion;
    m_valid = head.method == "GET" && head.version == "HTTP/1.1" && head.hasHost
              && head.upgrade.compare("websocket", Qt::CaseInsensitive) == 0
              && namesToken(head.connection, "upgrade") && isKey(m_key) && !m_wrongVersion;
}

QString WebSocketHandshake::targetPath(const QByteArray& target)
{
    return QUrl::fromEncoded(target).path();
}

QByteArray WebSocketHandshake::acceptValue(const QByteArray& key)
{
    return QCryptographicHash::hash(key + kKeyGuid.toByteArray(), QCryptographicHash::Sha1).toBase64();
}

QByteArray WebSocketHandshake::switchingAnswer() const
{
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
           + acceptValue(m_key) + "\r\n\r\n";
}

QByteArray WebSocketHandshake::refusalHeaders() const
{
    return m_wrongVersion ? QByteArray("Sec-WebSocket-Version: ") + kVersion + "\r\n" : QByteArray();
}

} // namespace devserver
