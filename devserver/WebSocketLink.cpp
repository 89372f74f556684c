#include "devserver/WebSocketLink.h"

#include "devserver/LinkWriteBatch.h"

#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>
#include <utility>

namespace devserver {

WebSocketLink::WebSocketLink(QTcpSocket* socket, QString path, QObject* parent)
    : QObject(parent), m_socket(socket), m_path(std::move(path)), m_frames(kDefaultMaxMessageBytes)
{
    m_socket->setParent(this);
    // A frame must leave when it is written, not when the client has
    // acknowledged the one before (Nagle), which it may delay by tens of
    // milliseconds: a room message paced behind another waited for that.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setReadBufferSize(kReadAheadBytes);
    m_heard.start();
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        // Frames left over from an earlier turn are read first.
        if (!m_readPosted)
            readFrames();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &WebSocketLink::onDisconnected);
    // Bytes that came with the handshake are read once the owner listens.
    readLater();
}

WebSocketLink::~WebSocketLink()
{
    LinkWriteBatch::forget(this);
    m_socket->disconnect(this);
    m_socket->abort();
}

qint64 WebSocketLink::bytesToWrite() const
{
    return m_socket->bytesToWrite() + m_pending.size();
}

qint64 WebSocketLink::refusedBytes()
{
    flushPending();
    m_socket->flush();
    return m_socket->bytesToWrite();
}

void WebSocketLink::ping(const QByteArray& payload)
{
    m_heardSincePing = false;
    if (!m_closeSent && !m_gone)
        write(WebSocketFrames::encode(WebSocketFrames::Opcode::Ping, payload.left(WebSocketFrames::kMaxControlPayload)));
}

void WebSocketLink::sendTextMessage(const QString& text)
{
    sendFrame(WebSocketFrames::encode(WebSocketFrames::Opcode::Text, text.toUtf8()));
}

void WebSocketLink::sendBinaryMessage(const QByteArray& data)
{
    sendFrame(WebSocketFrames::encode(WebSocketFrames::Opcode::Binary, data));
}

void WebSocketLink::sendFrame(const QByteArray& frame)
{
    if (!m_closeSent && !m_gone)
        write(frame);
}

void WebSocketLink::write(const QByteArray& bytes)
{
    if (m_pending.isEmpty()) {
        m_pending = bytes; // shared, not copied, until a second frame comes
        LinkWriteBatch::enlist(this);
    } else {
        m_pending.append(bytes);
    }
}

void WebSocketLink::flushPending()
{
    const QByteArray bytes = std::exchange(m_pending, {});
    if (!bytes.isEmpty() && !m_gone)
        writeNow(bytes);
}

void WebSocketLink::writeNow(const QByteArray& bytes)
{
    qsizetype sent = 0;
    if (m_socket->bytesToWrite() == 0 && m_socket->state() == QAbstractSocket::ConnectedState) {
        const ssize_t written = ::send(int(m_socket->socketDescriptor()), bytes.constData(), std::size_t(bytes.size()),
                                       MSG_DONTWAIT | MSG_NOSIGNAL);
        // A failure other than a full buffer is left to the socket, which
        // meets it again and reports it the usual way.
        if (written > 0)
            sent = written;
    }
    if (sent < bytes.size())
        m_socket->write(bytes.constData() + sent, bytes.size() - sent);
}

void WebSocketLink::close(quint16 code, const QString& reason)
{
    if (m_closeSent || m_gone)
        return;
    sendClose(code, reason.toUtf8());
    QTimer::singleShot(kFarewellMs, m_socket, &QTcpSocket::abort);
}

void WebSocketLink::abort()
{
    m_pending.clear();
    m_socket->abort();
}

void WebSocketLink::sendClose(quint16 code, QByteArrayView reason)
{
    m_closeSent = true;
    write(code == WebSocketFrames::kNoStatus ? WebSocketFrames::encode(WebSocketFrames::Opcode::Close, {})
                                             : WebSocketFrames::encodeClose(code, reason));
}

void WebSocketLink::readLater()
{
    if (std::exchange(m_readPosted, true))
        return;
    QMetaObject::invokeMethod(this, &WebSocketLink::readFrames, Qt::QueuedConnection);
}

void WebSocketLink::readFrames()
{
    m_readPosted = false;
    if (m_gone || m_frames.isFinished())
        return;
    // New bytes only once the frames read before are handled: the rest
    // waits with the socket, whose full buffer leaves it in the kernel.
    QByteArray bytes;
    if (!m_frames.hasMore())
        bytes = m_socket->read(kReadAheadBytes);
    if (!bytes.isEmpty()) {
        m_heard.restart();
        m_heardSincePing = true;
    }
    for (const WebSocketFrames::Message& message : m_frames.feed(bytes, kMaxFramesPerTurn)) {
        onMessage(message);
        if (m_gone)
            return;
    }
    // A read that filled its share may have emptied the socket's buffer
    // without asking the kernel for more: the next read asks.
    if (!m_frames.isFinished()
        && (m_frames.hasMore() || m_socket->bytesAvailable() > 0 || bytes.size() == kReadAheadBytes))
        readLater();
}

void WebSocketLink::onMessage(const WebSocketFrames::Message& message)
{
    switch (message.kind) {
    case WebSocketFrames::Kind::Text:
        if (!m_closeSent)
            emit textMessageReceived(QString::fromUtf8(message.payload));
        return;
    case WebSocketFrames::Kind::Binary:
        if (!m_closeSent)
            emit binaryMessageReceived(message.payload);
        return;
    case WebSocketFrames::Kind::Ping:
        if (!m_closeSent && bytesToWrite() <= kMaxPongBacklogBytes)
            write(WebSocketFrames::encode(WebSocketFrames::Opcode::Pong, message.payload));
        return;
    case WebSocketFrames::Kind::Pong:
        return;
    case WebSocketFrames::Kind::Close:
        // The client's answer to our close, or its own close, echoed.
        if (!m_closeSent)
            sendClose(message.code, message.payload);
        return farewell();
    case WebSocketFrames::Kind::Failed:
        if (!m_closeSent)
            sendClose(message.code, message.payload);
        return farewell();
    }
}

void WebSocketLink::farewell()
{
    // Closing a link with unread bytes would reset it and could take the
    // close frame with it: the sending side is shut, and what the client
    // still sends is dropped until it closes or the time is up.
    const auto shutDownSending = [socket = m_socket] { ::shutdown(int(socket->socketDescriptor()), SHUT_WR); };
    flushPending();
    m_socket->flush();
    if (m_socket->bytesToWrite() == 0) {
        shutDownSending();
    } else {
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this, shutDownSending] {
            if (m_socket->bytesToWrite() == 0)
                shutDownSending();
        });
    }
    disconnect(m_socket, &QTcpSocket::readyRead, this, nullptr);
    m_socket->setReadBufferSize(0);
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { m_socket->skip(m_socket->bytesAvailable()); });
    m_socket->skip(m_socket->bytesAvailable());
    QTimer::singleShot(kFarewellMs, m_socket, &QTcpSocket::abort);
}

void WebSocketLink::onDisconnected()
{
    if (m_gone)
        return;
    m_gone = true;
    emit disconnected();
}

} // namespace devserver
