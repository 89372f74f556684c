/*
 * Serves the HTTP side on a loopback LinkServer. Each parsed request passes through
 * handleRequest(), which runs the handler via answer() and either writes the reply at once or adds
 * it to a per-socket queue. The queue keeps answers in request order when one arrives later
 * (HttpReply::later) or is held back by a fault delay. It tells the link's LinkGuard when
 * answering starts and ends. WebSocket paths and the held-by-user test are passed on to the
 * LinkServer.
 */
#include "devserver/HttpFrontend.h"

#include "devserver/ApiError.h"
#include "devserver/Envelope.h"
#include "devserver/LinkGuard.h"
#include "devserver/LinkServer.h"
#include "devserver/Router.h"
#include "devserver/WebSocketLink.h"

#include <QHttpServerRequest>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace devserver {

HttpFrontend::HttpFrontend(Handler handler, QObject* parent)
    : QAbstractHttpServer(parent), m_handler(std::move(handler))
{
}

bool HttpFrontend::listenOn(const QHostAddress& address, quint16 port, qint64 maxBodyBytes, int timeoutMs,
                            QString* error)
{
    // Any address that is not loopback is refused before a socket is opened.
    if (!address.isLoopback()) {
        *error = QStringLiteral("refusing to listen on %1: loopback addresses only").arg(address.toString());
        return false;
    }
    auto* tcp = new LinkServer(maxBodyBytes, m_maxHeldBodyBytes, timeoutMs, this);
    if (!tcp->listen(address, port)) {
        *error = tcp->errorString();
        // On a failed listen the server is deleted and m_tcp stays null, so port() stays 0.
        delete tcp;
        return false;
    }
    m_tcp = tcp;
    m_tcp->setWebSocketPaths(m_webSocketPaths);
    connect(tcp, &LinkServer::webSocketOpened, this, &HttpFrontend::webSocketOpened);
    bind(tcp);
    return true;
}

void HttpFrontend::setWebSocketPaths(QSet<QString> paths)
{
    m_webSocketPaths = std::move(paths);
    // Paths set before listenOn() are kept and handed over once the server exists.
    if (m_tcp)
        m_tcp->setWebSocketPaths(m_webSocketPaths);
}

void HttpFrontend::setWebSocketHeldByUser(std::function<bool(const WebSocketLink&)> heldByUser)
{
    // Forwarded only to an existing server; a call before a successful listenOn() has no effect.
    if (m_tcp)
        m_tcp->setHeldByUser(std::move(heldByUser));
}

quint16 HttpFrontend::port() const
{
    return m_tcp ? m_tcp->serverPort() : 0;
}

LinkGuard* HttpFrontend::guardOf(QTcpSocket* socket)
{
    // Only a LinkGuard that is a direct child of the socket counts.
    return socket->findChild<LinkGuard*>(QString(), Qt::FindDirectChildrenOnly);
}

LinkGuard* HttpFrontend::takenFrom(QTcpSocket* socket)
{
    LinkGuard* guard = guardOf(socket);
    if (guard)
        guard->requestTaken();
    return guard;
}

bool HttpFrontend::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // The QPointer becomes null if the guard is destroyed before answered() is reached.
    const QPointer<LinkGuard> guard = takenFrom(socket);
    // A peer that asks for the link to close waits for it: nginx's notices
    // read the answer only once the link is closed.
    const bool close = headerValue(request, "connection").trimmed().compare("close", Qt::CaseInsensitive) == 0;
    HttpReply reply = answer(request);
    if (reply.delayMs > 0)
        reply = heldBack(this, std::move(reply));
    // Once a socket has queued answers, even a ready reply joins the queue so it is not written
    // ahead of an earlier one.
    if (reply.later || m_queues.contains(socket))
        queue(socket, std::move(reply), close);
    else
        writeAnswer(socket, reply, close);
    if (guard)
        guard->answered();
    // Returning true marks every request as handled.
    return true;
}

// A development fault plays a slow network: the request has run (or runs
// on), only its answer comes that much later, through the link's queue as
// any answer that comes later.
HttpReply HttpFrontend::heldBack(HttpFrontend* frontend, HttpReply reply)
{
    // The delay is cleared so the wrapped reply is not held again. The returned reply has only
    // later set, so handleRequest() queues it.
    const int delayMs = std::exchange(reply.delayMs, 0);
    HttpReply held;
    held.later = [frontend, delayMs, reply = std::move(reply)](HttpReply::Answer answer) mutable {
        const QPointer<HttpFrontend> self(frontend);
        HttpReply::Answer hold = [self, delayMs, answer = std::move(answer)](HttpReply done) {
            // The timer uses the frontend as its context, so a delayed answer is dropped if the
            // frontend is gone by then.
            if (self)
                QTimer::singleShot(delayMs, self, [answer, done = std::move(done)] { answer(done); });
        };
        // A reply that itself comes later is delayed from the moment it arrives, not from the
        // moment of the request.
        if (reply.later)
            reply.later(std::move(hold));
        else
            hold(std::move(reply));
    };
    return held;
}

// No request may end the process: whatever a handler lets escape is logged
// and answered as the service's own failure.
HttpReply HttpFrontend::answer(const QHttpServerRequest& request)
{
    const QByteArray path = request.url().path().toUtf8();
    try {
        return m_handler(request);
    } catch (const std::exception& failure) {
        qWarning("devserver: %s failed: %s", path.constData(), failure.what());
    } catch (...) {
        qWarning("devserver: %s failed", path.constData());
    }
    // The failure is answered with HTTP 500, unlike refusals, which stay 200.
    return Envelope::reply(Code::Internal, QStringLiteral("服务器内部错误"), QJsonValue(), 500);
}

void HttpFrontend::queue(QTcpSocket* socket, HttpReply reply, bool close)
{
    if (!m_queues.contains(socket)) {
        // The first queued answer for a socket ties the queue's life to the socket and marks the
        // guard as answering.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_queues.remove(socket); });
        if (LinkGuard* guard = guardOf(socket))
            guard->setAnswering(true);
    }
    // Shared, so the later callback can fill this entry after queue() has returned.
    auto queued = std::make_shared<Queued>();
    queued->close = close;
    m_queues[socket].append(queued);
    if (!reply.later) {
        queued->reply = std::move(reply);
        queued->ready = true;
        return flush(socket);
    }
    const QPointer<HttpFrontend> self(this);
    const QPointer<QTcpSocket> link(socket);
    reply.later([self, link, queued](HttpReply done) {
        queued->reply = std::move(done);
        queued->ready = true;
        // When the frontend or the socket is gone, the entry is filled but nothing is written.
        if (self && link)
            self->flush(link);
    });
}

void HttpFrontend::flush(QTcpSocket* socket)
{
    auto it = m_queues.find(socket);
    // Answers are written only from the head of the queue. A ready answer behind one still pending
    // waits.
    while (it != m_queues.end() && !it->isEmpty() && it->first()->ready) {
        const std::shared_ptr<Queued> next = it->takeFirst();
        writeAnswer(socket, next->reply, next->close);
        // A closing answer drops everything queued after it, since the link is closing.
        if (next->close)
            it->clear();
    }
    if (it == m_queues.end() || !it->isEmpty())
        return;
    m_queues.erase(it);
    // Once the queue is empty, the destroyed hook and the guard's answering mark are removed. The
    // guard then hears the answer as done.
    disconnect(socket, &QObject::destroyed, this, nullptr);
    if (LinkGuard* guard = guardOf(socket)) {
        guard->setAnswering(false);
        guard->answered();
    }
}

void HttpFrontend::writeAnswer(QTcpSocket* socket, const HttpReply& reply, bool close)
{
    socket->write(encodeReply(reply, close));
    // disconnectFromHost() lets the bytes already written go out before the link closes.
    if (close)
        socket->disconnectFromHost();
}

// Never called: handleRequest() takes every request.
void HttpFrontend::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    takenFrom(socket);
    writeAnswer(socket, Envelope::reply(Code::NotFound, QStringLiteral("接口不存在"), QJsonValue(), 404), false);
}

} // namespace devserver
