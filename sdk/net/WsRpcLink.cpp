/*
 * Carries id-tagged JSON requests over one QWebSocket. Each reply waits in a map keyed by its id
 * with a deadline, and is queued while connecting. Answers are matched by id, and messages with a
 * string event go to the event handler. Every path that ends a request removes it from the map
 * before calling its reply, so each reply runs once.
 */
#include "sdk/net/WsRpcLink.h"

#include <QJsonDocument>
#include <QLoggingCategory>

namespace sdk::net {

Q_LOGGING_CATEGORY(lcLink, "sdk.net.link")

WsRpcLink::WsRpcLink(int failureCode, qint64 maxIncomingBytes, Handlers handlers, QObject* parent)
    : QObject(parent), m_failureCode(failureCode), m_handlers(std::move(handlers)), m_maxIncomingBytes(maxIncomingBytes)
{
    // Deadlines are checked once a second, so a request fails between 10 and 11 seconds after it
    // was made.
    m_clock.start();
    m_deadlines.setInterval(1000);
    connect(&m_deadlines, &QTimer::timeout, this, &WsRpcLink::checkDeadlines);
}

WsRpcLink::~WsRpcLink()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void WsRpcLink::open(const QUrl& url)
{
    if (m_state != State::Idle)
        return;
    // A socket left from a drop is deleted later, since open may run from the dropped handler
    // inside that socket's own signal.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket.release()->deleteLater();
    }
    m_socket = std::make_unique<QWebSocket>();
    m_socket->setMaxAllowedIncomingMessageSize(quint64(m_maxIncomingBytes));
    m_socket->setMaxAllowedIncomingFrameSize(quint64(m_maxIncomingBytes));
    // Unbounded, the socket reads whatever a peer sends as fast as it comes,
    // whether or not it makes frames (an endless answer to the handshake
    // held gigabytes). The largest frame allowed, with its header, fits.
    m_socket->setReadBufferSize(m_maxIncomingBytes + kFrameHeaderBytes);
    connect(m_socket.get(), &QWebSocket::connected, this, &WsRpcLink::onConnected);
    connect(m_socket.get(), &QWebSocket::disconnected, this, &WsRpcLink::onDisconnected);
    // A connection that never came up ends with a state change, not with
    // `disconnected`.
    connect(m_socket.get(), &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState && m_state == State::Opening)
            onDisconnected();
    });
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &WsRpcLink::onText);
    connect(m_socket.get(), &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& data) {
        if (m_handlers.binary)
            m_handlers.binary(data);
    });
    m_state = State::Opening;
    m_socket->open(url);
}

void WsRpcLink::request(const QString& op, QJsonObject args, Reply reply)
{
    // The id is used up even on failure, and with the link idle the reply runs before request
    // returns.
    const qint64 id = m_nextId++;
    if (m_state == State::Idle) {
        if (reply)
            reply(m_failureCode, {});
        return;
    }
    // The deadline starts now even while opening, so requests waiting on a connection that never
    // comes up still fail.
    m_pending[id] = Pending{std::move(reply), m_clock.elapsed() + kRequestTimeout.count()};
    if (!m_deadlines.isActive())
        m_deadlines.start();
    if (m_state == State::Opening)
        m_waiting.push_back({id, {op, std::move(args)}});
    else
        transmit(id, op, std::move(args));
}

void WsRpcLink::transmit(qint64 id, const QString& op, QJsonObject args)
{
    args.insert(QLatin1String(hubprotocol::key::kId), id);
    args.insert(QLatin1String(hubprotocol::key::kOp), op);
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)));
}

void WsRpcLink::sendBinary(const QByteArray& data)
{
    if (m_state == State::Open)
        m_socket->sendBinaryMessage(data);
}

void WsRpcLink::close()
{
    if (m_state == State::Idle)
        return;
    // Going idle and cutting signals before failing replies means no dropped call, and a reply
    // calling open finds an idle link.
    m_state = State::Idle;
    m_socket->disconnect(this);
    m_socket->close();
    m_socket.release()->deleteLater();
    failAll();
}

void WsRpcLink::onConnected()
{
    m_state = State::Open;
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    for (auto& [id, request] : waiting) {
        // Requests that timed out while opening are no longer pending and are skipped.
        if (m_pending.count(id))
            transmit(id, request.first, std::move(request.second));
    }
}

void WsRpcLink::onDisconnected()
{
    // A call after close or an earlier drop finds the link idle and does nothing.
    if (m_state == State::Idle)
        return;
    const int closeCode = m_socket->closeCode();
    qCInfo(lcLink) << "link dropped" << closeCode << m_socket->closeReason();
    m_state = State::Idle;
    failAll();
    if (m_handlers.dropped)
        m_handlers.dropped(closeCode == QWebSocketProtocol::CloseCodeNormal ? 0 : closeCode);
}

void WsRpcLink::onText(const QString& text)
{
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    if (object.isEmpty())
        return;
    const QJsonValue event = object.value(QLatin1String(hubprotocol::key::kEvent));
    if (event.isString()) {
        if (m_handlers.event)
            m_handlers.event(event.toString(), object);
        return;
    }
    // A missing id reads as -1, which no request has, since ids start at 1.
    auto it = m_pending.find(object.value(QLatin1String(hubprotocol::key::kId)).toInteger(-1));
    if (it == m_pending.end())
        return;
    Reply reply = std::move(it->second.reply);
    m_pending.erase(it);
    const QJsonValue code = object.value(QLatin1String(hubprotocol::key::kCode));
    if (reply)
        reply(code.isDouble() ? code.toInt(m_failureCode) : m_failureCode, object);
}

void WsRpcLink::failAll()
{
    m_waiting.clear();
    // Moving the map out first lets a reply make a new request without touching the map being
    // walked.
    auto pending = std::move(m_pending);
    m_pending.clear();
    m_deadlines.stop();
    for (auto& [id, entry] : pending) {
        if (entry.reply)
            entry.reply(m_failureCode, {});
    }
}

void WsRpcLink::checkDeadlines()
{
    const qint64 now = m_clock.elapsed();
    std::vector<Reply> late;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->second.deadlineMs <= now) {
            late.push_back(std::move(it->second.reply));
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    if (m_pending.empty())
        m_deadlines.stop();
    // Replies run after the scan, so one that makes a request cannot invalidate the loop's
    // iterator.
    for (Reply& reply : late) {
        if (reply)
            reply(m_failureCode, {});
    }
}

} // namespace sdk::net
