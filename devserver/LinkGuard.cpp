#include "devserver/LinkGuard.h"

#include "devserver/BodyBudget.h"
#include "devserver/Envelope.h"
#include "devserver/HttpReply.h"
#include "devserver/WebSocketHandshake.h"
#include "devserver/WebSocketLink.h"

#include <QDateTime>
#include <QTcpSocket>

#include <algorithm>
#include <utility>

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

qint64 wallMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

LinkGuard::LinkGuard(QTcpSocket* socket, std::shared_ptr<BodyBudget> budget, qint64 maxBodyBytes, int timeoutMs,
                     QSet<QString> webSocketPaths)
    : QObject(socket), m_socket(socket), m_budget(std::move(budget)), m_address(socket->peerAddress()),
      m_framing(maxBodyBytes), m_timeoutMs(timeoutMs), m_webSocketPaths(std::move(webSocketPaths))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &LinkGuard::onTimeout);
    connect(m_socket, &QTcpSocket::readyRead, this, &LinkGuard::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_held && m_socket->bytesToWrite() <= kMaxUnsentBytes)
            resumeReading();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        m_closed = true;
        m_timer.stop();
        endBody();
        // Qt HttpServer deletes its closed links too, unless it dropped this
        // one after a request it could not read. A WebSocket's socket
        // belongs to its WebSocketLink.
        if (!m_upgraded)
            m_socket->deleteLater();
    });
    becameIdle();
}

LinkGuard::~LinkGuard()
{
    endBody();
}

bool LinkGuard::isIdle() const
{
    return !m_closed && !m_answering && m_refusal.step == RefusalStep::None
        && m_framing.state() == HttpFraming::State::Idle;
}

qint64 LinkGuard::headSinceMs() const
{
    return !m_closed && m_refusal.step == RefusalStep::None && m_framing.inHead() ? m_requestSinceMs : -1;
}

void LinkGuard::setAnswering(bool answering)
{
    if (m_closed || m_answering == answering)
        return;
    m_answering = answering;
    if (m_refusal.step != RefusalStep::None || m_framing.state() != HttpFraming::State::Idle)
        return; // a refusal, or a request under way, keeps its own deadline
    if (answering)
        m_timer.stop();
    else
        becameIdle();
}

void LinkGuard::becameIdle()
{
    m_idleSinceMs = wallMs();
    m_timer.start(m_timeoutMs);
}

void LinkGuard::requestTaken()
{
    ++m_taken;
    // What Qt HttpServer left in the buffer was read here already.
    m_seenAhead = m_socket->bytesAvailable();
    // The last request before a refusal: Qt HttpServer reads no more.
    if (m_refusal.step == RefusalStep::Waiting && m_taken >= m_refusal.after)
        stopHttpServer();
}

void LinkGuard::answered()
{
    if (m_closed)
        return;
    if (m_refusal.step != RefusalStep::None) {
        if (m_refusal.step == RefusalStep::Waiting && !m_answering && m_taken >= m_refusal.after)
            writeRefusal();
        return;
    }
    // Between requests only: one under way is read whole first.
    if (!m_held && m_socket->bytesToWrite() > kMaxUnsentBytes && !m_socket->isTransactionStarted())
        holdReading();
}

void LinkGuard::onReadyRead()
{
    if (m_closed || m_refusal.step != RefusalStep::None)
        return;
    const qint64 seen = std::exchange(m_seenAhead, 0);
    const QByteArray arrived = m_socket->peek(m_socket->bytesAvailable()).mid(seen);
    if (arrived.isEmpty())
        return;
    const HttpFraming::State before = m_framing.state();
    const int completedBefore = m_framing.completedRequests();
    const HttpFraming::State state = m_framing.feed(arrived);
    if (state == HttpFraming::State::Refused)
        return refuse(m_framing.refusalStatus());
    if (state == HttpFraming::State::Upgraded)
        return upgrade(seen + arrived.size() - m_framing.bytesAfterUpgrade());
    const bool completed = m_framing.completedRequests() != completedBefore;
    if (completed)
        endBody();
    if (state == HttpFraming::State::InRequest) {
        if (before == HttpFraming::State::Idle || completed)
            requestStarted();
        if (m_framing.inBody()) {
            if (!admitBody())
                return;
            bodyArrived(arrived.size());
        }
    } else if (completed) {
        if (m_answering)
            m_timer.stop();
        else
            becameIdle();
    }
    // Kept from Qt HttpServer until the client takes its answers.
    if (m_held)
        m_socket->skip(arrived.size());
}

// A request's head has its whole time from its first byte on.
void LinkGuard::requestStarted()
{
    m_requestSinceMs = wallMs();
    m_bodySinceMs = -1;
    m_timer.start(m_timeoutMs);
}

// A body that spans reads holds a place of its address and, when it is
// large, bytes of the budget: refused 503 when there is no room.
bool LinkGuard::admitBody()
{
    if (!m_bodyCounted) {
        if (!m_budget->startBody(m_address)) {
            refuse(503);
            return false;
        }
        m_bodyCounted = true;
    }
    if (!m_budget->hold(&m_heldBodyBytes, m_framing.declaredBodyBytes())) {
        refuse(503);
        return false;
    }
    return true;
}

void LinkGuard::endBody()
{
    if (!m_bodyCounted)
        return;
    m_bodyCounted = false;
    m_budget->endBody(m_address, &m_heldBodyBytes);
}

// A body may pause up to the link's timeout between bytes, must keep up the
// minimum rate after its first timeout, and its request must be whole
// within kRequestTimeouts: the deadline is whichever comes first.
void LinkGuard::bodyArrived(qsizetype bytes)
{
    const qint64 now = wallMs();
    if (m_bodySinceMs < 0) {
        m_bodySinceMs = now;
        m_bodyBytes = 0;
    }
    m_bodyBytes += bytes;
    const qint64 rateDeadline = m_bodySinceMs + m_timeoutMs + m_bodyBytes * 1000 / kMinBodyBytesPerSecond;
    const qint64 requestDeadline = m_requestSinceMs + qint64(m_timeoutMs) * kRequestTimeouts;
    m_timer.start(int(qBound<qint64>(0, std::min(rateDeadline, requestDeadline) - now, qint64(m_timeoutMs))));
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
    disconnect(m_socket, &QTcpSocket::bytesWritten, this, nullptr);
    disconnect(m_socket, &QTcpSocket::disconnected, m_socket, nullptr);
    if (m_held) {
        // Everything hidden is before the upgrade's end.
        m_socket->rollbackTransaction();
        m_socket->setReadBufferSize(0);
        m_held = false;
    } else if (m_socket->isTransactionStarted()) {
        m_socket->commitTransaction();
    }
    m_socket->skip(headBytes);
    m_socket->write(handshake.switchingAnswer());
    m_webSocket = new WebSocketLink(m_socket, handshake.path(), m_socket->parent());
    emit webSocketOpened(m_webSocket);
}

void LinkGuard::onTimeout()
{
    switch (m_refusal.step) {
    case RefusalStep::None:
        if (m_framing.state() == HttpFraming::State::InRequest)
            return refuse(408);
        if (!m_answering)
            close();
        return;
    case RefusalStep::Waiting:
        // Qt HttpServer did not take the requests before the refusal in a
        // link timeout: it takes no more, and the refusal goes out.
        stopHttpServer();
        m_taken = m_refusal.after;
        return answered();
    case RefusalStep::Sending:   // the client took nothing for a timeout
    case RefusalStep::Lingering: // the client stopped sending, or took too long
        return close();
    }
}

void LinkGuard::refuse(int status, const QByteArray& extraHeaders)
{
    if (m_closed || m_refusal.step != RefusalStep::None)
        return;
    m_refusal.step = RefusalStep::Waiting;
    m_refusal.status = status;
    m_refusal.headers = extraHeaders;
    // The whole requests before it are answered first (a refused upgrade
    // is itself whole); those kept from Qt HttpServer while the client
    // took no answers are never read.
    if (m_held)
        m_refusal.after = m_taken;
    else
        m_refusal.after = m_framing.completedRequests() - (m_framing.state() == HttpFraming::State::Upgraded ? 1 : 0);
    m_timer.stop();
    endBody();
    if (m_taken >= m_refusal.after)
        stopHttpServer();
    else
        m_timer.start(m_timeoutMs);
    answered();
}

// Nothing more of this link goes to Qt HttpServer; what it holds of the
// refused request in a transaction, and all the client still sends, is
// dropped.
void LinkGuard::stopHttpServer()
{
    m_timer.stop();
    disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
    disconnect(m_socket, &QTcpSocket::bytesWritten, this, nullptr);
    if (m_socket->isTransactionStarted())
        m_socket->commitTransaction();
    if (m_held) {
        m_socket->setReadBufferSize(0);
        m_held = false;
    }
    m_seenAhead = 0;
    m_socket->skip(m_socket->bytesAvailable());
    connect(m_socket, &QTcpSocket::readyRead, this, &LinkGuard::dropArriving);
}

void LinkGuard::writeRefusal()
{
    m_refusal.step = RefusalStep::Sending;
    HttpReply reply = Envelope::reply(m_refusal.status, refusalText(m_refusal.status), QJsonValue(), m_refusal.status);
    QByteArray bytes = encodeReply(reply, true);
    // Extra header lines go with the others, before the blank line.
    if (!m_refusal.headers.isEmpty())
        bytes.insert(bytes.indexOf("\r\n\r\n") + 2, m_refusal.headers);
    m_socket->write(bytes);
    m_socket->flush();
    // However steadily the client takes them, as long as a whole request.
    m_farewellCap.setRemainingTime(qint64(m_timeoutMs) * kRequestTimeouts);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &LinkGuard::refusalGoingOut);
    refusalGoingOut();
}

// Qt may still hold earlier answers the client has not taken: the sending
// side is shut only once they and the refusal are all out, as long as the
// client goes on taking them (a link timeout each time), within the time
// of a whole request.
void LinkGuard::refusalGoingOut()
{
    if (m_socket->bytesToWrite() > 0)
        m_timer.start(int(std::min<qint64>(m_timeoutMs, m_farewellCap.remainingTime())));
    else
        refusalSent();
}

// Closing a link with unread bytes would reset it and could take the
// answer with it: the sending side is shut, and what the client still
// sends is read and dropped until it closes or the farewell time ends.
void LinkGuard::refusalSent()
{
    if (m_refusal.step != RefusalStep::Sending)
        return;
    m_refusal.step = RefusalStep::Lingering;
    disconnect(m_socket, &QTcpSocket::bytesWritten, this, nullptr);
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    m_farewellCap.setRemainingTime(kFarewellCapMs);
    m_socket->skip(m_socket->bytesAvailable());
    m_timer.start(kFarewellMs);
}

// After a refusal, what the client sends is dropped; once the refusal is
// out, the link lingers while it sends.
void LinkGuard::dropArriving()
{
    m_socket->skip(m_socket->bytesAvailable());
    if (m_refusal.step == RefusalStep::Lingering)
        m_timer.start(int(std::min<qint64>(kFarewellMs, m_farewellCap.remainingTime())));
}

// The requests Qt HttpServer has not taken are hidden from it in a
// transaction of this guard's, and the socket reads no more than a byte
// more from the network (its read buffer is full), until the client takes
// its answers.
void LinkGuard::holdReading()
{
    m_held = true;
    m_socket->setReadBufferSize(1);
    m_socket->startTransaction();
    m_socket->skip(m_socket->bytesAvailable());
    m_seenAhead = 0;
}

void LinkGuard::resumeReading()
{
    m_held = false;
    if (m_socket->isTransactionStarted())
        m_socket->rollbackTransaction();
    m_socket->setReadBufferSize(0);
    m_seenAhead = m_socket->bytesAvailable();
    if (m_seenAhead > 0)
        QMetaObject::invokeMethod(m_socket, &QIODevice::readyRead, Qt::QueuedConnection);
}

void LinkGuard::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_timer.stop();
    endBody();
    m_socket->abort();
    m_socket->deleteLater();
}

} // namespace devserver
