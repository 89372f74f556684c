/*
 * Runs the push WebSocket hub: accept wraps each socket in a HubLink driven by the ops table,
 * login binds a client id to that link, and send either delivers a payload at once or queues it
 * until deliverWaiting flushes it after the id's next sign-in. m_online (id to link) and
 * m_clientOf (link to id) mirror each other. m_waitingCount is kept equal to the total size of the
 * m_waiting queues. onClosed and login remove an id from m_online only while it still points at
 * the same link, so a newer link for that id stays registered.
 */
#include "devserver/PushHub.h"

#include "devserver/ApiError.h"

#include <QRegularExpression>

namespace devserver {

namespace {

namespace pushWire = hubprotocol::push;

// reportDeviceToken accepts 1 to this many lowercase hex digits.
constexpr int kMaxDeviceTokenLength = 128;

} // namespace

PushHub::PushHub(App app, QObject* parent) : QObject(parent), m_app(std::move(app))
{
    using namespace std::placeholders;
    m_ops.hubName = "push";
    m_ops.notSignedIn = pushWire::code::kNotSignedIn;
    m_ops.internalError = pushWire::code::kInternalError;
    // The three placeholders pass the link, the request id and its arguments through to the bound
    // member.
    m_ops.login = std::bind(&PushHub::login, this, _1, _2, _3);
    m_ops.signedIn = {{pushWire::op::kDeviceToken, std::bind(&PushHub::reportDeviceToken, this, _1, _2, _3)}};
}

PushHub::~PushHub() = default;

bool PushHub::isClientId(const QString& text)
{
    // Built once per process: letters, digits, '_' and '-', 1 to kMaxClientIdLength characters, so
    // empty text never matches.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,%1}$").arg(pushWire::kMaxClientIdLength));
    return pattern.match(text).hasMatch();
}

void PushHub::accept(std::unique_ptr<WebSocketLink> socket)
{
    HubLink* link = m_ops.attach(std::move(socket), pushWire::kMaxFrameBytes, this);
    connect(link, &HubLink::closed, this, [this, link] { onClosed(link); });
}

void PushHub::onClosed(HubLink* link)
{
    // A link that never signed in, or was replaced, yields an empty id and leaves m_online alone;
    // deleteLater because this runs inside the link's own closed signal.
    const QString clientId = m_clientOf.take(link);
    if (!clientId.isEmpty() && m_online.value(clientId) == link)
        m_online.remove(clientId);
    link->deleteLater();
}

void PushHub::login(HubLink* link, qint64 id, const QJsonObject& args)
{
    if (hubargs::text(args, pushWire::arg::kAppId) != m_app.id || hubargs::text(args, pushWire::arg::kAppKey) != m_app.key)
        return link->reply(id, pushWire::code::kUnknownApp);
    // The lambda tells signIn which ids are online, so it never picks one of them to forget when
    // making room.
    const PushClientIds::Granted granted =
        m_clients.signIn(hubargs::text(args, pushWire::arg::kClientId), hubargs::text(args, pushWire::arg::kSecret),
                         [this](const QString& clientId) { return m_online.contains(clientId); });
    // Making room dropped an id: its queue, with the running total, and its device token go too.
    if (!granted.forgotten.isEmpty())
        forget(granted.forgotten);
    const QString& clientId = granted.id;
    const QString& secret = granted.secret;

    // A link signing in again lets go of the id it had.
    if (const QString previous = m_clientOf.take(link); !previous.isEmpty() && m_online.value(previous) == link)
        m_online.remove(previous);
    // The replaced link loses its id and uid before closing, so its own onClosed later finds no id
    // and cannot remove the new entry.
    if (HubLink* older = m_online.value(clientId); older && older != link) {
        m_clientOf.remove(older);
        older->uid = 0;
        older->close(HubLink::kCloseReplaced, QStringLiteral("signed in elsewhere"));
    }
    // Every sign-in gets a fresh uid, even a second one on the same link.
    link->uid = m_nextLink++;
    link->socket().setPushClientId(clientId);
    m_online.insert(clientId, link);
    m_clientOf.insert(link, clientId);
    // The reply goes first, so the client learns its id and secret before the queued payloads,
    // marked offline, arrive.
    link->reply(id, hubcode::kOk, {{pushWire::arg::kClientId, clientId}, {pushWire::arg::kSecret, secret}});
    deliverWaiting(clientId, link);
}

void PushHub::forget(const QString& clientId)
{
    if (const auto waiting = m_waiting.constFind(clientId); waiting != m_waiting.constEnd()) {
        // Keeps the running total equal to the sum of the queue sizes.
        m_waitingCount -= int(waiting->size());
        m_waiting.erase(waiting);
    }
    m_deviceTokens.remove(clientId);
}

void PushHub::reportDeviceToken(HubLink* link, qint64 id, const QJsonObject& args)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{1,%1}$").arg(kMaxDeviceTokenLength));
    const QString token = hubargs::text(args, pushWire::arg::kToken);
    if (!hex.match(token).hasMatch())
        return link->reply(id, pushWire::code::kBadArgument);
    // A later report from the same id replaces the earlier token.
    m_deviceTokens.insert(m_clientOf.value(link), token);
    link->reply(id, hubcode::kOk);
}

std::optional<PushHub::Sent> PushHub::send(const QString& clientId, const QByteArray& payload)
{
    // No device can sign in again with an id never handed out or forgotten,
    // so nothing may wait for it.
    if (!m_clients.contains(clientId))
        throw ApiError(Code::NotFound, QStringLiteral("推送设备不存在"));
    // Task and message ids share one counter: the seventh send gets task-7 and msg-7.
    const quint64 number = m_nextTask++;
    Waiting message{QStringLiteral("task-%1").arg(number), QStringLiteral("msg-%1").arg(number), payload};
    if (HubLink* link = m_online.value(clientId)) {
        deliver(link, message, false);
        return Sent{message.taskId, true};
    }
    // Creates an empty queue when the id has none yet.
    std::deque<Waiting>& queue = m_waiting[clientId];
    // A full queue drops its oldest, so only the newest kMaxWaitingPerClient wait.
    if (queue.size() >= size_t(kMaxWaitingPerClient)) {
        queue.pop_front();
        --m_waitingCount;
    }
    // The global cap is checked after that trim; on refusal, a queue created just above is removed
    // so no empty entry lingers.
    if (m_waitingCount >= kMaxWaiting) {
        if (queue.empty())
            m_waiting.remove(clientId);
        return std::nullopt;
    }
    queue.push_back(std::move(message));
    ++m_waitingCount;
    return Sent{queue.back().taskId, false};
}

void PushHub::deliverWaiting(const QString& clientId, HubLink* link)
{
    const auto found = m_waiting.find(clientId);
    if (found == m_waiting.end())
        return;
    // Taken out and subtracted from the total before any event goes out.
    const std::deque<Waiting> queue = std::move(*found);
    m_waiting.erase(found);
    m_waitingCount -= int(queue.size());
    for (const Waiting& waiting : queue)
        deliver(link, waiting, true);
}

void PushHub::deliver(HubLink* link, const Waiting& waiting, bool offline)
{
    // The payload travels as Base64 text inside the JSON event.
    link->event(QLatin1String(pushWire::event::kPayload),
                {{pushWire::payload::kTaskId, waiting.taskId},
                 {pushWire::payload::kMessageId, waiting.messageId},
                 {pushWire::payload::kAppId, m_app.id},
                 {pushWire::payload::kOffline, offline},
                 {pushWire::payload::kBytes, QString::fromLatin1(waiting.payload.toBase64())}});
}

} // namespace devserver
