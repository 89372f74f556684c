/*
 * Runs one hub WebSocket link. Text frames are decoded into JSON requests, charged against two
 * token budgets and emitted as request signals, which HubOps::dispatch routes through its op
 * table. Two single-shot timers guard the link: one closes it when nobody signs in by the
 * deadline, the other pings a quiet peer and drops it if the ping gets no answer. Outgoing frames
 * pass backlog checks that skip audio for slow readers and drop links that stay behind. Every path
 * sets or tests m_closed, so nothing is sent or re-armed once the link is closing.
 */
#include "devserver/HubLink.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace devserver {

namespace {
// Request ids are whole numbers that survive a JSON double exactly.
constexpr qint64 kMaxRequestId = (qint64(1) << 53) - 1;
} // namespace

HubLink::HubLink(std::unique_ptr<WebSocketLink> socket, qint64 maxMessageBytes, QObject* parent)
    : QObject(parent), m_socket(std::move(socket))
{
    // m_socket owns the socket through the unique_ptr, so a Qt parent must not delete it as well.
    m_socket->setParent(nullptr);
    m_socket->setMaxMessageBytes(maxMessageBytes);
    connect(m_socket.get(), &WebSocketLink::textMessageReceived, this, &HubLink::onText);
    connect(m_socket.get(), &WebSocketLink::binaryMessageReceived, this, &HubLink::onBinary);
    // The m_closed guard keeps closed() to a single emission, since drop() may already have set it
    // and queued its own closed().
    connect(m_socket.get(), &WebSocketLink::disconnected, this, [this] {
        if (m_closed)
            return;
        m_closed = true;
        m_signInDeadline.stop();
        m_quietCheck.stop();
        emit closed();
    });
    m_clock.start();
    m_signInDeadline.setSingleShot(true);
    m_quietCheck.setSingleShot(true);
    connect(&m_signInDeadline, &QTimer::timeout, this, &HubLink::onSignInDeadline);
    connect(&m_quietCheck, &QTimer::timeout, this, &HubLink::checkQuiet);
    // Both timers start at their default lengths here, and the sign-in timer runs because uid is
    // still 0.
    setDeadlines(kSignInDeadlineMs, kQuietMs);
}

void HubLink::setDeadlines(qint64 signInMs, qint64 quietMs)
{
    m_quietMs = quietMs;
    m_signInDeadline.setInterval(std::chrono::milliseconds(signInMs));
    // With a user already signed in, only the interval changes, so a later sign-out starts the
    // deadline at the new length.
    if (uid == 0)
        m_signInDeadline.start();
    m_quietCheck.start(std::chrono::milliseconds(quietMs));
}

void HubLink::noteSignIn()
{
    const bool signedIn = uid != 0;
    // This is called after every dispatched request. When the socket already matches the uid, it
    // returns at once, so repeated calls never restart the deadline.
    if (signedIn == m_socket->isSignedIn())
        return;
    m_socket->setSignedIn(signedIn);
    // A signed-out link gets a fresh full deadline counted from the sign-out, but not once the
    // link is closing.
    if (signedIn)
        m_signInDeadline.stop();
    else if (!m_closed)
        m_signInDeadline.start();
}

void HubLink::onSignInDeadline()
{
    // The uid test covers a sign-in that came after the timer started but before it fired.
    if (uid == 0)
        close(WebSocketFrames::kPolicyViolated, QStringLiteral("not signed in"));
}

void HubLink::checkQuiet()
{
    if (m_closed)
        return;
    // This picks up a sign-out made outside dispatch (for example by an expiry timer), so the
    // sign-in deadline starts again.
    noteSignIn();
    // Whatever the client sent after the ping answers it, however late
    // this check runs: a timer may fire well after its interval, when the
    // answer is itself older than the deadline.
    if (m_pinged && !m_socket->heardSincePing())
        return drop();
    m_pinged = false;
    const qint64 quiet = m_socket->quietMs();
    // Not quiet long enough yet, so the check is rescheduled for the rest of the span. With
    // kQuietMs 30000 and 12000 ms since the last frame, it runs again in 18000 ms.
    if (quiet < m_quietMs)
        return m_quietCheck.start(std::chrono::milliseconds(m_quietMs - quiet));
    // A live client answers with a pong, which counts as hearing from it.
    m_pinged = true;
    m_socket->ping({});
    m_quietCheck.start(std::chrono::milliseconds(m_quietMs));
}

HubLink::~HubLink()
{
    // Our connections are cut first, so abort() cannot reach this half-destroyed object through
    // the disconnected handler.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

QString HubLink::encodeEvent(const QString& name, QJsonObject body)
{
    // The event name goes in under the event key and overwrites any value the caller put under
    // that key.
    body.insert(QLatin1String(hubprotocol::key::kEvent), name);
    return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void HubLink::reply(qint64 id, int code, QJsonObject results)
{
    // id and code are inserted last, so they win over the same keys in results.
    results.insert(QLatin1String(hubprotocol::key::kId), id);
    results.insert(QLatin1String(hubprotocol::key::kCode), code);
    sendTextFrame(WebSocketFrames::encode(WebSocketFrames::Opcode::Text, QJsonDocument(results).toJson(QJsonDocument::Compact)));
}

void HubLink::event(const QString& name, QJsonObject body)
{
    sendText(encodeEvent(name, std::move(body)));
}

void HubLink::sendText(const QString& text)
{
    sendTextFrame(textFrame(text));
}

void HubLink::sendBinary(const QByteArray& data)
{
    sendBinaryFrame(binaryFrame(data));
}

QByteArray HubLink::textFrame(const QString& text)
{
    return WebSocketFrames::encode(WebSocketFrames::Opcode::Text, text.toUtf8());
}

QByteArray HubLink::binaryFrame(const QByteArray& data)
{
    return WebSocketFrames::encode(WebSocketFrames::Opcode::Binary, data);
}

void HubLink::sendTextFrame(const QByteArray& frame)
{
    // A text frame is never skipped for a slow peer. A backlog past kMaxBacklogBytes drops the
    // whole link instead, and the second m_closed test then stops the send.
    if (!m_closed && isBehind(kMaxBacklogBytes))
        drop();
    if (!m_closed)
        m_socket->sendFrame(frame);
}

void HubLink::sendBinaryFrame(const QByteArray& frame)
{
    // Audio frames are simply not sent while the peer is behind; keepsUp() closes the link only
    // when this lasts too long.
    if (!m_closed && keepsUp(kAudioBacklogBytes))
        m_socket->sendFrame(frame);
}

// Both the queued bytes and the bytes the kernel refused must exceed the limit; refusedBytes() is
// asked only after the first test passes.
bool HubLink::isBehind(qint64 backlogLimit)
{
    // Cheap while little waits; otherwise the kernel is offered what waits
    // before the peer is judged.
    return m_socket->bytesToWrite() > backlogLimit && m_socket->refusedBytes() > backlogLimit;
}

bool HubLink::keepsUp(qint64 backlogLimit)
{
    // m_behindSinceMs 0 means not behind. The first late frame stamps the time, and one still late
    // more than kMaxBehindMs after it drops the link, e.g. behind at t and again at t+5001 ms.
    if (!isBehind(backlogLimit)) {
        m_behindSinceMs = 0;
        return true;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_behindSinceMs == 0)
        m_behindSinceMs = now;
    else if (now - m_behindSinceMs > kMaxBehindMs)
        drop();
    return false;
}

void HubLink::drop()
{
    // Later, not inside the fan-out loop that found it behind: closing
    // takes the link out of its rooms and groups.
    m_closed = true;
    m_signInDeadline.stop();
    m_quietCheck.stop();
    QMetaObject::invokeMethod(m_socket.get(), &WebSocketLink::abort, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, [this] { emit closed(); }, Qt::QueuedConnection);
}

void HubLink::close(quint16 code, const QString& reason)
{
    // This only asks the socket to close; m_closed is not set here.
    if (m_closed)
        return;
    m_socket->close(code, reason);
}

HubLink::Request HubLink::decodeRequest(const QByteArray& utf8)
{
    Request request;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    // Unreadable JSON, or JSON that is not an object, is refused with id 0 because no id could be
    // read.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {0, {}, {}, hubcode::kBadRequest, QStringLiteral("not a JSON object")};
    request.args = document.object();
    const QJsonValue idValue = request.args.value(QLatin1String(hubprotocol::key::kId));
    const double idNumber = idValue.toDouble(-1);
    // The id must be a JSON number with a whole value in 1..2^53-1. So 3.5, 0 and the text "7" are
    // all refused with id 0.
    if (!idValue.isDouble() || idNumber < 1 || idNumber > double(kMaxRequestId) || std::floor(idNumber) != idNumber)
        return {0, {}, {}, hubcode::kBadRequest, QStringLiteral("bad id")};
    request.id = qint64(idNumber);
    const QJsonValue op = request.args.value(QLatin1String(hubprotocol::key::kOp));
    // A bad op keeps the id already read, so the client can match the refusal to its request.
    if (!op.isString() || op.toString().isEmpty()) {
        request.refusal = hubcode::kBadRequest;
        request.why = QStringLiteral("bad op");
        return request;
    }
    request.op = op.toString();
    return request;
}

void HubLink::onText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const Request decoded = decodeRequest(utf8);
    if (decoded.refusal != 0)
        return badFrame(decoded.id, decoded.refusal, decoded.why);
    // A request the byte budget refuses still counts as a request.
    const qint64 now = m_clock.elapsed();
    // A request refused by the count budget leaves the byte budget untouched. Either refusal is
    // answered kTooManyRequests and does not count as a bad frame.
    if (!m_requests.take(now) || !m_textBytes.take(now, utf8.size()))
        return reply(decoded.id, hubcode::kTooManyRequests,
                     {{QLatin1String(hubprotocol::key::kMessage), QStringLiteral("too many requests")}});
    emit request(decoded.id, decoded.op, decoded.args);
}

void HubLink::onBinary(const QByteArray& data)
{
    emit binary(data);
}

void HubLink::badFrame(qint64 id, int code, const QString& why)
{
    reply(id, code, {{QLatin1String(hubprotocol::key::kMessage), why}});
    // Only unreadable frames come here, so the 20th such frame closes the link.
    if (++m_badFrames >= kMaxBadFrames)
        close(WebSocketFrames::kPolicyViolated, QStringLiteral("too many bad frames"));
}

void HubOps::dispatch(HubLink* link, qint64 id, const QString& op, const QJsonObject& args) const
{
    // ping and login are tested before the uid check, so both work on a link that has not signed
    // in.
    const auto run = [&] {
        if (op == QLatin1String(hubprotocol::op::kPing))
            return link->reply(id, hubcode::kOk);
        if (op == QLatin1String(hubprotocol::op::kLogin))
            return login(link, id, args);
        if (link->uid == 0)
            return link->reply(id, notSignedIn);
        const auto it = signedIn.constFind(op);
        if (it == signedIn.constEnd())
            return link->reply(id, hubcode::kUnknownOp);
        (*it)(link, id, args);
    };
    // An exception from any op, login included, becomes an internalError reply. The logged op name
    // is cut to 32 characters.
    try {
        run();
    } catch (const std::exception& failure) {
        qWarning("devserver: %s %s failed: %s", hubName, qPrintable(op.left(32)), failure.what());
        link->reply(id, internalError);
    }
    // This runs after every request, answered or failed, so a login or logout reaches the socket's
    // signed-in state and the deadline.
    link->noteSignIn();
}

HubLink* HubOps::attach(std::unique_ptr<WebSocketLink> socket, qint64 maxMessageBytes, QObject* hub) const
{
    // The hub becomes the link's Qt parent. The lambda captures this HubOps, so the table must
    // outlive every link it attached.
    auto* link = new HubLink(std::move(socket), maxMessageBytes, hub);
    QObject::connect(link, &HubLink::request, hub,
                     [this, link](qint64 id, const QString& op, const QJsonObject& args) { dispatch(link, id, op, args); });
    return link;
}

namespace hubargs {

// A missing key and a non-string value both read as an empty string, so callers treat empty as
// absent.
QString text(const QJsonObject& args, const char* key)
{
    const QJsonValue value = args.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// A number must be finite and whole within ±9e15, so the conversion to qint64 is exact. So 42,
// 42.0 and "42" read as 42, while 42.5 and "4x" read as absent; then the value must lie in [min,
// max].
std::optional<qint64> integer(const QJsonObject& args, const char* key, qint64 min, qint64 max)
{
    const QJsonValue value = args.value(QLatin1String(key));
    qint64 number = 0;
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::floor(d) != d || d < -9.0e15 || d > 9.0e15)
            return std::nullopt;
        number = qint64(d);
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (number < min || number > max)
        return std::nullopt;
    return number;
}

} // namespace hubargs

} // namespace devserver
