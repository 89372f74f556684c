/*
 * Implements the messaging client over a request/reply link to a hub, with one Engine doing the
 * work behind the public methods. The Engine owns the link and a retry timer, both created, used
 * and deleted on its own LinkThread; every operation is posted there, and failures found before a
 * request are answered there too. The signed-in user is kept under a mutex so getLoginUser can
 * read it from any thread. When the link drops on its own, the Engine signs in again with the last
 * accepted parameters and growing waits, and a generation counter makes stale timers and replies
 * do nothing. Conversations hold only a weak pointer to the Engine.
 */
#include "sdk/im/net/NetIMClient.h"

#include "platform/Clock.h"
#include "sdk/net/LinkThread.h"
#include "sdk/net/LinkTimer.h"
#include "sdk/net/ReconnectBackoff.h"
#include "sdk/net/WsRpcLink.h"

#include <QJsonArray>
#include <QLoggingCategory>

#include <mutex>

namespace sdk::im {

Q_LOGGING_CATEGORY(lcNetIm, "sdk.im.net")

namespace {

namespace imWire = hubprotocol::im;

// Member lists of a hundred names and messages of 8 KiB fit easily.
constexpr qint64 kMaxIncomingBytes = 1024 * 1024;

// Only Text and Custom elements go on the wire, custom bytes as base64 text; every other kind is
// dropped, so a message of only images encodes to an empty array, which send then refuses.
QJsonArray encodeElements(const QList<Element>& elements)
{
    QJsonArray encoded;
    for (const Element& element : elements) {
        if (element.kind == Element::Kind::Text)
            encoded.append(QJsonObject{{"type", "text"}, {"text", element.text}});
        else if (element.kind == Element::Kind::Custom)
            encoded.append(QJsonObject{{"type", "custom"}, {"data", QString::fromLatin1(element.data.toBase64())}});
    }
    return encoded;
}

// Reverses encodeElements for text and custom data, and also reads group system events (kind and
// groupId); a missing or unknown type becomes Kind::Other, so each wire element still yields one
// Element.
Element decodeElement(const QJsonObject& element)
{
    const QString type = element.value(QLatin1String("type")).toString();
    if (type == QLatin1String("text"))
        return Element::makeText(element.value(QLatin1String("text")).toString());
    if (type == QLatin1String("custom"))
        return Element::makeCustom(QByteArray::fromBase64(element.value(QLatin1String("data")).toString().toLatin1()));
    if (type == QLatin1String("groupSystem"))
        return Element::makeGroupSystem(element.value(QLatin1String("kind")).toInt(),
                                        element.value(QLatin1String("groupId")).toString());
    return Element::makeOfKind(Element::Kind::Other);
}

// A value that is not an array gives an empty list; missing fields give empty strings and a join
// time of 0.
QList<MemberInfo> decodeMembers(const QJsonValue& value)
{
    QList<MemberInfo> members;
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject member = item.toObject();
        members.append(MemberInfo{member.value(QLatin1String("member")).toString(),
                                  member.value(QLatin1String("joinTime")).toInteger(),
                                  member.value(QLatin1String("nameCard")).toString()});
    }
    return members;
}

// Request arguments need a QJsonArray, not a QList.
QJsonArray textList(const QList<QString>& texts)
{
    QJsonArray list;
    for (const QString& text : texts)
        list.append(text);
    return list;
}

} // namespace

// Shared so that conversations can hold a weak pointer to it. The listener fields are public
// because NetIMClient's setters write them directly.
class NetIMClient::Engine : public std::enable_shared_from_this<Engine> {
public:
    explicit Engine(NetIMSettings settings) : m_settings(std::move(settings)), m_thread(QString::fromLatin1(kThreadName))
    {
        // runSync creates the link and the timer on the thread and returns only after they exist.
        // Events from the link go to onEvent and closes go to onDropped.
        m_thread.runSync([this] {
            m_link = new net::WsRpcLink(
                netcode::kNetworkFailure, kMaxIncomingBytes,
                {[this](const QString& name, const QJsonObject& body) { onEvent(name, body); }, nullptr,
                 [this](int closeCode) { onDropped(closeCode); }});
            m_retry = new net::LinkTimer(m_settings.retryScheduler);
        });
    }

    // Called by the destructor. The timer and the link are deleted on their own thread, timer
    // first, and only then is the thread stopped.
    void shutdown()
    {
        m_thread.runSync([this] {
            delete m_retry;
            m_retry = nullptr;
            delete m_link;
            m_link = nullptr;
        });
        m_thread.stop();
    }

    QString user() const
    {
        // Written on the link thread and read from callers' threads.
        std::lock_guard lock(m_mutex);
        return m_user;
    }

    void login(const LoginParam& param, Completion completion)
    {
        m_thread.post([this, param, completion] {
            // An unusable address answers kNetworkFailure without touching the link.
            if (!net::isUsableServerUrl(m_settings.serverUrl)) {
                qCWarning(lcNetIm) << "no usable real-time server address" << m_settings.serverUrl;
                if (completion)
                    completion(netcode::kNetworkFailure);
                return;
            }
            // Bumps the generation, so a retry timer or a reply left from an earlier reconnection
            // does nothing after this login.
            stopReconnecting();
            signInOnLink(param, [completion](int code) {
                if (completion)
                    completion(code);
            });
        });
    }

    void logout(Completion completion)
    {
        // Signed out at once, whatever the hub answers.
        signedOut();
        m_thread.post([this, completion] {
            // A sign-in again after a dropped link stops here.
            stopReconnecting();
            // With no link open there is nothing to tell the hub; the answer is kOk.
            if (m_link->isIdle()) {
                if (completion)
                    completion(code::kOk);
                return;
            }
            // A login posted before this reply arrives bumps m_generation, so the reply then
            // leaves the new link open.
            const quint64 generation = m_generation;
            m_link->request(QLatin1String(imWire::op::kLogout), {}, [this, completion, generation](int code, const QJsonObject&) {
                // A login made meanwhile keeps the link.
                if (generation == m_generation)
                    m_link->close();
                if (completion)
                    completion(code);
            });
        });
    }

    // A request of a signed-in user; without a link it answers "not logged in".
    void call(const QString& op, QJsonObject args, net::WsRpcLink::Reply reply)
    {
        // mutable so that args and reply can be moved into the request.
        m_thread.post([this, op, args = std::move(args), reply = std::move(reply)]() mutable {
            if (m_link->isIdle()) {
                // The reply body is empty here, so callers reading "msg" get an empty string.
                if (reply)
                    reply(code::kNotSignedIn, {});
                return;
            }
            m_link->request(op, std::move(args), std::move(reply));
        });
    }

    void callWithCode(const QString& op, QJsonObject args, Completion completion)
    {
        // The reply body is dropped; only the code reaches the completion.
        call(op, std::move(args), [completion](int code, const QJsonObject&) {
            if (completion)
                completion(code);
        });
    }

    void send(ConversationType type, const QString& receiver, const Message& message,
              std::function<void(const Message&)> success, Failure failure)
    {
        // Encoded on the caller's thread. A non-group conversation, or nothing encodable, fails
        // with kInvalidParameter from a task on the link thread, so failure is never called before
        // sendMessage returns.
        const QJsonArray elements = encodeElements(message.elements);
        if (type != ConversationType::Group || elements.isEmpty()) {
            m_thread.post([failure] {
                if (failure)
                    failure(code::kInvalidParameter, QStringLiteral("only text and custom data to a group"));
            });
            return;
        }
        call(QLatin1String(imWire::op::kSend), {{"groupId", receiver}, {"elements", elements}},
             [message, receiver, success, failure](int code, const QJsonObject& reply) {
                 if (code != code::kOk) {
                     if (failure)
                         failure(code, reply.value(QLatin1String("msg")).toString());
                     return;
                 }
                 // The copy keeps the caller's elements and takes the id, time and sender from the
                 // hub's reply.
                 Message sent = message;
                 sent.msgId = reply.value(QLatin1String("msgId")).toString();
                 // The time is in milliseconds since 1970, UTC; a missing field gives 0, the epoch
                 // itself.
                 sent.timestamp = QDateTime::fromMSecsSinceEpoch(reply.value(QLatin1String("time")).toInteger(), Qt::UTC);
                 sent.sender = reply.value(QLatin1String("sender")).toString();
                 sent.isSelf = true;
                 sent.conversationType = ConversationType::Group;
                 sent.receiver = receiver;
                 if (success)
                     success(sent);
             });
    }

    void post(std::function<void()> task) { m_thread.post(std::move(task)); }

    template<typename Listener>
    void setListener(Listener*& field, Listener* listener)
    {
        // onEvent and onDropped call listeners under this lock, so a listener that unregisters
        // waits for a call in progress. The mutex is recursive, so a listener may unregister from
        // inside its own call on the link thread.
        std::lock_guard lock(m_listenerMutex);
        field = listener;
    }

    std::recursive_mutex m_listenerMutex;
    MessageListener* m_messageListener = nullptr;
    UserStatusListener* m_userStatusListener = nullptr;
    ConnectionListener* m_connectionListener = nullptr;
    GroupEventListener* m_groupEventListener = nullptr;
    GroupMemberListener* m_groupMemberListener = nullptr;

private:
    void setUser(const QString& uid)
    {
        std::lock_guard lock(m_mutex);
        m_user = uid;
    }

    // Answers whether somebody was signed in.
    bool signedOut()
    {
        // Stored credentials are cleared on every sign-out, whoever started it.
        if (m_settings.credentials)
            m_settings.credentials->clear();
        std::lock_guard lock(m_mutex);
        // The answer lets onDropped report a loss only when a user was actually signed in; a
        // second sign-out returns false.
        const bool was = !m_user.isEmpty();
        m_user.clear();
        return was;
    }

    void onEvent(const QString& name, const QJsonObject& body)
    {
        // The whole dispatch runs under the listener lock; event names not listed here are
        // ignored.
        std::lock_guard lock(m_listenerMutex);
        if (name == QLatin1String(imWire::event::kMessage)) {
            const Message message = decodeMessage(body);
            if (m_messageListener)
                m_messageListener->onNewMessage({message});
        } else if (name == QLatin1String(imWire::event::kMemberUpdate)) {
            if (m_groupMemberListener)
                m_groupMemberListener->onMemberUpdate(body.value(QLatin1String("groupId")).toString(),
                                                      body.value(QLatin1String("tip")).toInt(),
                                                      decodeMembers(body.value(QLatin1String("members"))));
        } else if (name == QLatin1String(imWire::event::kForceOffline)) {
            // The user is cleared before the listener runs, so it sees nobody signed in, and the
            // close that follows is not treated as a drop to recover from.
            signedOut();
            if (m_userStatusListener)
                m_userStatusListener->onForceOffline();
        } else if (name == QLatin1String(imWire::event::kSignatureExpired)) {
            signedOut();
            if (m_userStatusListener)
                m_userStatusListener->onUserSigExpired();
        }
    }

    // On the thread: opens the link and signs in; the identity and the
    // signature are kept for a sign-in again after a dropped link.
    void signInOnLink(const LoginParam& param, std::function<void(int code)> then)
    {
        // The same path serves the first login and every sign-in again after a drop.
        m_link->open(net::hubUrl(m_settings.serverUrl, imWire::kPath));
        m_link->request(QLatin1String(imWire::op::kLogin),
                        {{hubprotocol::loginarg::kUid, param.identifier}, {hubprotocol::loginarg::kSignature, param.userSig}},
                        [this, param, then](int code, const QJsonObject&) {
                            // kAlreadySignedIn counts as success. Only an accepted sign-in
                            // replaces m_loginParam, so later retries use the last signature the
                            // hub took. The code reaches then whatever it is.
                            if (code == code::kOk || code == code::kAlreadySignedIn) {
                                setUser(param.identifier);
                                m_loginParam = param;
                                if (m_settings.credentials)
                                    m_settings.credentials->set(param.identifier, param.userSig);
                            }
                            then(code);
                        });
    }

    // A link that dropped by itself (not signed in elsewhere: the hub says
    // so before it closes) is signed in again with the signature held, and
    // again until it is back, logged out or refused, with the waits of
    // ReconnectBackoff. One drop is one reconnection: listeners hear it
    // lost once and back once, however many attempts it takes (a failed
    // attempt drops its own link too).
    void onDropped(int closeCode)
    {
        const bool signedIn = !user().isEmpty();
        // While a reconnection is under way, a drop of a still signed-in user comes from the
        // attempt's own link; the attempt's reply with kNetworkFailure schedules the next try
        // instead.
        if (m_reconnecting && closeCode != net::WsRpcLink::kCloseReplaced && signedIn)
            return; // the attempt's own failure schedules the next one
        stopReconnecting();
        // Replaced elsewhere, or nobody signed in: no reconnection. Listeners hear of the loss
        // only when somebody was signed in, so the close after a logout stays silent.
        if (closeCode == net::WsRpcLink::kCloseReplaced || !signedIn) {
            const bool wasSignedIn = signedOut();
            std::lock_guard lock(m_listenerMutex);
            if (wasSignedIn && m_connectionListener)
                m_connectionListener->onDisconnected(netcode::kNetworkFailure,
                                                     QStringLiteral("link closed (%1)").arg(closeCode));
            return;
        }
        {
            std::lock_guard lock(m_listenerMutex);
            if (m_connectionListener)
                m_connectionListener->onDisconnected(netcode::kNetworkFailure,
                                                     QStringLiteral("link closed (%1)").arg(closeCode));
        }
        qCInfo(lcNetIm) << "link dropped; signing in again";
        m_reconnecting = true;
        // Passes the generation that stopReconnecting has just set, which is what the timer and
        // the reply compare against.
        signInAgainLater(m_generation);
    }

    // What a drop started ends (a login, a logout, another drop, the link
    // back or refused): no try is ahead, and the next outage starts over.
    void stopReconnecting()
    {
        // Every end of a login, logout or reconnection bumps this number, so callbacks that
        // captured an older value return early.
        ++m_generation;
        m_reconnecting = false;
        m_retry->stop();
        // The backoff starts again from its first wait at the next outage.
        m_backoff.reset();
    }

    void signInAgainLater(quint64 generation)
    {
        // The backoff chooses the wait from the current time in milliseconds; the timer then runs
        // the task on the link thread.
        const auto wait = m_backoff.nextWait(platform::Clock::shared().nowMs());
        m_retry->start(wait, [this, generation] {
            // The user is checked too because logout clears it on the caller's thread before its
            // posted task stops the reconnection.
            if (generation != m_generation || !m_reconnecting || user().isEmpty())
                return;
            signInOnLink(m_loginParam, [this, generation](int code) {
                if (generation != m_generation || !m_reconnecting)
                    return;
                if (code == netcode::kNetworkFailure)
                    return signInAgainLater(generation);
                // Any other answer ends the reconnection, whether it succeeded or was refused.
                stopReconnecting();
                if (code == code::kOk || code == code::kAlreadySignedIn) {
                    qCInfo(lcNetIm) << "signed in again";
                    std::lock_guard lock(m_listenerMutex);
                    if (m_connectionListener)
                        m_connectionListener->onConnected();
                    return;
                }
                // The service refused the signature: the login has ended.
                qCWarning(lcNetIm) << "signing in again refused" << code;
                // The user is signed out first, so the listener sees nobody signed in.
                signedOut();
                std::lock_guard lock(m_listenerMutex);
                if (m_userStatusListener)
                    m_userStatusListener->onUserSigExpired();
            });
        });
    }

    Message decodeMessage(const QJsonObject& body) const
    {
        Message message;
        message.msgId = body.value(QLatin1String("msgId")).toString();
        message.timestamp = QDateTime::fromMSecsSinceEpoch(body.value(QLatin1String("time")).toInteger(), Qt::UTC);
        message.sender = body.value(QLatin1String("sender")).toString();
        // An empty sender is never counted as self, even when nobody is signed in.
        message.isSelf = !message.sender.isEmpty() && message.sender == user();
        const QString conversation = body.value(QLatin1String("conversation")).toString();
        // A "system" conversation has no receiver; any other value, or none, is read as a group
        // message addressed to groupId.
        if (conversation == QLatin1String("system")) {
            message.conversationType = ConversationType::System;
        } else {
            message.conversationType = ConversationType::Group;
            message.receiver = body.value(QLatin1String("groupId")).toString();
        }
        for (const QJsonValue& element : body.value(QLatin1String("elements")).toArray())
            message.elements.append(decodeElement(element.toObject()));
        return message;
    }

    NetIMSettings m_settings;
    mutable std::mutex m_mutex;
    QString m_user;
    net::WsRpcLink* m_link = nullptr;  // lives on m_thread
    net::LinkTimer* m_retry = nullptr; // the wait before signing in again; on m_thread
    net::ReconnectBackoff m_backoff;   // m_thread only
    quint64 m_generation = 0;          // logins, logouts and reconnections ended; m_thread only
    bool m_reconnecting = false;       // signing in again after a drop; m_thread only
    LoginParam m_loginParam;           // the last successful login; m_thread only
    net::LinkThread m_thread;
};

namespace {

// Holds only a weak pointer to the engine; once the engine is gone, sendMessage calls neither
// callback.
class NetConversation final : public Conversation {
public:
    NetConversation(std::weak_ptr<NetIMClient::Engine> engine, ConversationType type, QString receiver)
        : m_engine(std::move(engine)), m_type(type), m_receiver(std::move(receiver))
    {
    }
    ConversationType type() const override { return m_type; }
    QString receiver() const override { return m_receiver; }
    void sendMessage(const Message& message, std::function<void(const Message&)> success, Failure failure) override
    {
        if (auto engine = m_engine.lock())
            engine->send(m_type, m_receiver, message, std::move(success), std::move(failure));
    }

private:
    std::weak_ptr<NetIMClient::Engine> m_engine;
    ConversationType m_type;
    QString m_receiver;
};

} // namespace

// The engine, with its thread and link, exists as soon as the constructor returns.
NetIMClient::NetIMClient(NetIMSettings settings) : m_engine(std::make_shared<Engine>(std::move(settings))) {}

NetIMClient::~NetIMClient()
{
    // Stops the thread while the engine is still alive, before its last reference goes.
    m_engine->shutdown();
}

// The arguments are ignored; the server address comes from the settings.
int NetIMClient::initSdk(int, const QString&)
{
    return code::kOk;
}

// Log levels are accepted and ignored.
void NetIMClient::setLogLevel(int) {}
void NetIMClient::setLogListenerLevel(int) {}

void NetIMClient::login(const LoginParam& param, Completion completion)
{
    m_engine->login(param, std::move(completion));
}

void NetIMClient::logout(Completion completion)
{
    m_engine->logout(std::move(completion));
}

QString NetIMClient::getLoginUser() const
{
    return m_engine->user();
}

void NetIMClient::createGroup(const CreateGroupParam& param, Completion completion)
{
    // Members go as a JSON array of user ids.
    m_engine->callWithCode(QLatin1String(imWire::op::kCreateGroup),
                           {{"groupId", param.groupId},
                            {"groupType", param.groupType},
                            {"groupName", param.groupName},
                            {"members", textList(param.members)}},
                           std::move(completion));
}

// The request message is not sent to the hub.
void NetIMClient::joinGroup(const QString& groupId, const QString&, Completion completion)
{
    m_engine->callWithCode(QLatin1String(imWire::op::kJoinGroup), {{"groupId", groupId}}, std::move(completion));
}

void NetIMClient::quitGroup(const QString& groupId, Completion completion)
{
    m_engine->callWithCode(QLatin1String(imWire::op::kQuitGroup), {{"groupId", groupId}}, std::move(completion));
}

void NetIMClient::deleteGroup(const QString& groupId, Completion completion)
{
    m_engine->callWithCode(QLatin1String(imWire::op::kDeleteGroup), {{"groupId", groupId}}, std::move(completion));
}

// Flags and custom fields are not sent. A reply without a "groups" array still counts as success,
// with an empty list.
void NetIMClient::getGroupPublicInfo(const QList<QString>& groupIds, quint64, const QList<QString>&,
                                     GroupInfoSuccess success, Failure failure)
{
    m_engine->call(QLatin1String(imWire::op::kGroupInfo), {{"groupIds", textList(groupIds)}},
                   [success, failure](int code, const QJsonObject& reply) {
                       if (code != code::kOk) {
                           if (failure)
                               failure(code, reply.value(QLatin1String("msg")).toString());
                           return;
                       }
                       QList<GroupInfo> groups;
                       for (const QJsonValue& item : reply.value(QLatin1String("groups")).toArray()) {
                           const QJsonObject group = item.toObject();
                           groups.append(GroupInfo{group.value(QLatin1String("groupId")).toString(),
                                                   quint32(group.value(QLatin1String("memberNum")).toInteger())});
                       }
                       if (success)
                           success(groups);
                   });
}

void NetIMClient::getGroupMembers(const QString& groupId, quint32, quint64, const QList<QString>&, quint64 nextSeq,
                                  MemberListSuccess success, Failure failure)
{
    // nextSeq goes as a signed integer, since JSON has no unsigned type; the hub's nextSeq comes
    // back to the caller for the next page.
    m_engine->call(QLatin1String(imWire::op::kGroupMembers), {{"groupId", groupId}, {"nextSeq", qint64(nextSeq)}},
                   [success, failure](int code, const QJsonObject& reply) {
                       if (code != code::kOk) {
                           if (failure)
                               failure(code, reply.value(QLatin1String("msg")).toString());
                           return;
                       }
                       if (success)
                           success(quint64(reply.value(QLatin1String("nextSeq")).toInteger()),
                                   decodeMembers(reply.value(QLatin1String("members"))));
                   });
}

std::shared_ptr<Conversation> NetIMClient::getConversation(ConversationType type, const QString& receiver)
{
    // Each call makes a new conversation object. Its type is not checked here; a send through a
    // non-group conversation fails instead.
    return std::make_shared<NetConversation>(m_engine, type, receiver);
}

void NetIMClient::setMessageListener(MessageListener* listener)
{
    // The setters write the engine's fields under its listener lock.
    m_engine->setListener(m_engine->m_messageListener, listener);
}

void NetIMClient::setUserStatusListener(UserStatusListener* listener)
{
    m_engine->setListener(m_engine->m_userStatusListener, listener);
}

void NetIMClient::setConnectionListener(ConnectionListener* listener)
{
    m_engine->setListener(m_engine->m_connectionListener, listener);
}

void NetIMClient::setGroupEventListener(GroupEventListener* listener)
{
    m_engine->setListener(m_engine->m_groupEventListener, listener);
}

void NetIMClient::setGroupMemberListener(GroupMemberListener* listener)
{
    m_engine->setListener(m_engine->m_groupMemberListener, listener);
}

} // namespace sdk::im
