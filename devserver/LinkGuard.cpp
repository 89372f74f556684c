#include "devserver/LinkGuard.h"

#include "devserver/Envelope.h"
#include "devserver/WebSocketHandshake.h"
#include "devserver/WebSocketLink.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QTcpSocket>

#include <algorithm>

#include <sys/socket.h>

namespace devserver {

namespace {

// After a refusal the link is cut once the client has sent nothing for
// kFarewellMs, or kFarewellCapMs after the refusal whatever it sends: a
// client still sending its body reads the answer once it stops.
constexpr int kFarewellMs = 1000;
constexpr int kFarewellCapMs = 10000;

QString refusalText(int status)
{
    switch (status) {
    case 404:
        return QStringLiteral("接口不存在");
    case 408:
        return QStringLiteral("请求超时");
    case 413:
        return QStringLiteral("请求内容太大");
    case 503:
        return QStringLiteral("服务器繁忙，请稍后再试");
    default:
        return QStringLiteral("请求格式错误");
    }
}

} // namespace

LinkGuard::LinkGuard(QTcpSocket* socket, qint64 maxBodyBytes, int timeoutMs, QSet<QString> webSocketPaths)
    : QObject(socket), m_socket(socket), m_framing(maxBodyBytes), m_timeoutMs(timeoutMs),
      m_webSocketPaths(std::move(webSocketPaths))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &LinkGuard::onTimeout);
    connect(m_socket, &QTcpSocket::readyRead, this, &LinkGuard::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        m_closed = true;
        m_timer.stop();
        // Qt HttpServer deletes its closed links too, unless it dropped this
        // one after a request it could not read. A WebSocket's socket
        // belongs to its WebSocketLink.
        if (!m_upgraded)
            m_socket->deleteLater();
    });
    becameIdle();
}

bool LinkGuard::isIdle() const
{
    return !m_closed && !m_answering && m_framing.state() == HttpFraming::State::Idle;
}

void LinkGuard::setAnswering(bool answering)
{
    if (m_closed || m_answering == answering)
        return;
    m_answering = answering;
    if (m_framing.state() != HttpFraming::State::Idle)
        return; // a request under way keeps its own deadline
    if (answering)
        m_timer.stop();
    else
        becameIdle();
}

void LinkGuard::becameIdle()
{
    m_idleSinceMs = QDateTime::currentMSecsSinceEpoch();
    m_timer.start(m_timeoutMs);
}

void LinkGuard::onReadyRead()
{
    if (m_closed)
        return;
    const HttpFraming::State before = m_framing.state();
    const int completedBefore = m_framing.completedRequests();
    const QByteArray arrived = m_socket->peek(m_socket->bytesAvailable());
    switch (m_framing.feed(arrived)) {
    case HttpFraming::State::Refused:
        return refuse(m_framing.refusalStatus());
    case HttpFraming::State::Upgraded:
        return upgrade(arrived.size() - m_framing.bytesAfterUpgrade());
    case HttpFraming::State::InRequest:
        // A request's head has its whole time from its first byte on.
        if (before == HttpFraming::State::Idle || m_framing.completedRequests() != completedBefore) {
            m_bodySinceMs = -1;
            m_timer.start(m_timeoutMs);
        }
        if (m_framing.inBody())
            bodyArrived(arrived.size());
        return;
    case HttpFraming::State::Idle:
        if (m_framing.completedRequests() == completedBefore)
            return;
        if (m_answering)
            m_timer.stop();
        else
            becameIdle();
        return;
    }
}

// A body may pause up to the link's timeout between bytes, and must keep
// up the minimum rate after its first timeout: the deadline is whichever
// comes first.
void LinkGuard::bodyArrived(qsizetype bytes)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_bodySinceMs < 0) {
        m_bodySinceMs = now;
        m_bodyBytes = 0;
    }
    m_bodyBytes += bytes;
    const qint64 rateDeadline = m_bodySinceMs + m_timeoutMs + m_bodyBytes * 1000 / kMinBodyBytesPerSecond;
    m_timer.start(int(qBound<qint64>(0, rateDeadline - now, qint64(m_timeoutMs))));
}

void LinkGuard::upgrade(qsizetype headBytes)
{
    const WebSocketHandshake handshake(m_framing.upgradeHead());
    if (!m_webSocketPaths.contains(handshake.path()))
        return refuse(404);
    if (!handshake.isValid())
        return refuse(400, handshake.refusalHeaders());
    m_upgraded = true;
    m_timer.stop();
    // Qt HttpServer lets go of the link: it reads nothing more of it, and
    // it no longer deletes the socket when the link ends (the WebSocketLink
    // owns it). What it read of this request in a transaction is dropped,
    // and the rest of the request's head is skipped here.
    disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
    disconnect(m_socket, &QTcpSocket::disconnected, m_socket, nullptr);
    if (m_socket->isTransactionStarted())
        m_socket->commitTransaction();
    m_socket->skip(headBytes);
    m_socket->write(handshake.switchingAnswer());
    m_webSocket = new WebSocketLink(m_socket, handshake.path(), m_socket->parent());
    emit webSocketOpened(m_webSocket);
}

void LinkGuard::onTimeout()
{
    if (m_framing.state() == HttpFraming::State::InRequest)
        return refuse(408);
    if (!m_answering)
        close();
}

void LinkGuard::refuse(int status, const QByteArray& extraHeaders)
{
    if (m_closed)
        return;
    m_closed = true;
    // Nothing more of this link goes to Qt HttpServer, which may hold what
    // it read so far in a transaction of the socket: dropped here.
    disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
    if (m_socket->isTransactionStarted())
        m_socket->commitTransaction();
    const QByteArray body = Envelope::encode(status, refusalText(status), QJsonValue());
    m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
                    + "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body);
    m_socket->flush();
    // Closing a link with unread bytes would reset it and could take the
    // answer with it: the sending side is shut, and what the client still
    // sends is read and dropped until it closes or the farewell time ends.
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    const QDeadlineTimer cap(kFarewellCapMs);
    connect(m_socket, &QTcpSocket::readyRead, this, [this, cap] {
        m_socket->skip(m_socket->bytesAvailable());
        m_timer.start(int(std::min<qint64>(kFarewellMs, cap.remainingTime())));
    });
    m_socket->skip(m_socket->bytesAvailable());
    disconnect(&m_timer, &QTimer::timeout, this, nullptr);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_socket->abort();
        m_socket->deleteLater();
    });
    m_timer.start(kFarewellMs);
}

void LinkGuard::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_timer.stop();
    m_socket->abort();
    m_socket->deleteLater();
}

} // namespace devserver
