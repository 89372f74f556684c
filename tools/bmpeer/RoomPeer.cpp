#include "tools/bmpeer/RoomPeer.h"

#include "tools/bmpeer/PeerCommand.h"
#include "tools/bmpeer/RoomMessages.h"

#include "BLBusiness/API/BLAPICoreManager.h"
#include "BLBusiness/Services/BLLiveService.h"
#include "BLBusiness/Services/BLLoginService.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "platform/Dispatch.h"
#include "realtime/BMIMManagerDelegate.h"
#include "realtime/BMMultiLiveManagerDelegate.h"
#include "realtime/BMSDKClient.h"
#include "sdk/audio/devices/VirtualDevices.h"
#include "sdk/audio/net/NetAVContext.h"
#include "sdk/im/IMTypes.h"
#include "sdk/net/NetworkedClients.h"

#include <QJsonDocument>
#include <QPointer>

#include <spdlog/spdlog.h>

#include <cstdio>

namespace bmpeer {

namespace {

using namespace std::chrono_literals;

// Codes of the services that the room acts on.
constexpr int kGroupExistsOther = sdk::im::code::kGroupIdUsedByOther;
constexpr int kGroupExistsOwn = sdk::im::code::kGroupIdUsedBySelf;
constexpr int kHostAbsent = sdk::audio::netcode::kHostAbsent;

// The delayed exits of the audio-room manager run 0.1 s after exitRoom; the
// audio service then answers. Bounds on waiting for what a peer that went
// away may never answer.
constexpr auto kAudioExitWait = 2000ms;
constexpr auto kChatExitGrace = 250ms;
constexpr auto kSignOutWait = 3000ms;

BMSDKFactories makeFactories(const PeerOptions& options)
{
    namespace devices = sdk::audio::devices;
    const QUrl server = sdk::net::realtimeServerUrl(QUrl(options.apiRoot));

    devices::VirtualDeviceFactory::MakeInput input = [] { return std::make_unique<devices::SilenceInput>(); };
    if (options.toneHz) {
        const double hz = *options.toneHz;
        input = [hz] { return std::make_unique<devices::ToneInput>(hz); };
    } else if (!options.wavPath.isEmpty()) {
        const QString path = options.wavPath;
        input = [path] { return std::make_unique<devices::WavFileInput>(path); };
    }
    devices::VirtualDeviceFactory::MakeOutput output = [] { return std::make_unique<devices::NullOutput>(); };
    if (!options.recordPath.isEmpty()) {
        const QString path = options.recordPath;
        output = [path] { return std::make_unique<devices::WavFileOutput>(path); };
    }
    const sdk::net::NetworkedClients clients = sdk::net::makeNetworkedClients(
        server, std::make_shared<devices::VirtualDeviceFactory>(std::move(input), std::move(output)));
    return BMSDKFactories{clients.imClient, clients.avContext};
}

QJsonObject figuresJson(const BLLiveEnd& end)
{
    return QJsonObject{{QStringLiteral("watchNumber"), end.joinedUserCount()},
                       {QStringLiteral("likeCount"), end.praiseCount()},
                       {QStringLiteral("diamonds"), end.diamonds()},
                       {QStringLiteral("costTime"), end.liveTimeString()}};
}

} // namespace

// The managers hold their delegates strongly and call them on the main
// thread; this forwards to the peer while it exists.
class RoomPeer::Delegates final : public BMIMManagerDelegate, public BMMultiLiveManagerDelegate {
public:
    explicit Delegates(RoomPeer* peer) : m_peer(peer) {}

    void receivedMessage(const QList<BMIMMessage>& messages) override
    {
        if (m_peer)
            m_peer->receivedMessage(messages);
    }
    void forceOffline() override
    {
        if (m_peer)
            m_peer->tokenErrorAction(QStringLiteral("forced offline"));
    }
    void tokenExpired() override
    {
        if (m_peer)
            m_peer->tokenErrorAction(QStringLiteral("signature expired"));
    }
    void enterRoomComplete(qint32 code) override
    {
        if (m_peer)
            m_peer->enterRoomComplete(code);
    }
    void exitRoomComplete(qint32 code) override
    {
        if (m_peer)
            m_peer->exitRoomComplete(code);
    }
    void pushRTMPStatus(quint64 state) override
    {
        if (m_peer)
            m_peer->pushRTMPStatus(state);
    }

private:
    QPointer<RoomPeer> m_peer;
};

RoomPeer::RoomPeer(PeerOptions options, PeerOutput& output, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_output(output),
      m_client(std::make_unique<BMSDKClient>(makeFactories(m_options))),
      m_loginService(new BLLoginService(this)),
      m_liveService(new BLLiveService(this)),
      m_delegates(std::make_shared<Delegates>(this))
{
    m_secondsTimer.setSingleShot(true);
    connect(&m_secondsTimer, &QTimer::timeout, this, &RoomPeer::leave);
    connect(&m_burstTimer, &QTimer::timeout, this, [this] {
        if (m_burstSent >= m_burstCount || !inChatGroup()) {
            m_burstTimer.stop();
            return;
        }
        ++m_burstSent;
        sendText(PeerCommand::burstText(m_burstSent, PeerOutput::monotonicMicros()));
    });
    m_tokenErrorObserver = platform::ObserverToken(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(BLAPICoreManager::kTokenErrorNotification),
        [this](const platform::Notification&) { tokenErrorAction(QStringLiteral("token error")); }));
}

RoomPeer::~RoomPeer()
{
    m_tokenErrorObserver.reset();
    if (auto manager = m_client->multiLiveManager())
        manager->removeDelegate(static_cast<BMMultiLiveManagerDelegate*>(m_delegates.get()));
    if (auto manager = m_client->imManager())
        manager->removeDelegate(static_cast<BMIMManagerDelegate*>(m_delegates.get()));
    m_client.reset();
}

QString RoomPeer::chatRoomId() const
{
    return QString::number(m_room.roomID());
}

// --- Sign-in ---------------------------------------------------------------

void RoomPeer::start()
{
    if (m_stage != Stage::Idle)
        return;
    m_stage = Stage::SigningIn;
    requestCode();
}

void RoomPeer::requestCode()
{
    m_loginService->fetchSMSAuthCodeWithPhone(m_options.mobile, [this](bool success, const QString& message) {
        if (m_stage != Stage::SigningIn)
            return;
        if (!success)
            return shutDown(kExitSignIn, QStringLiteral("the SMS code was refused: %1").arg(message));
        loginWithPhone();
    });
}

void RoomPeer::loginWithPhone()
{
    m_loginService->loginWithPhone(m_options.mobile, m_options.code,
                                   [this](std::optional<BLUser>, bool success, const QString& message) {
                                       if (m_stage != Stage::SigningIn)
                                           return;
                                       if (!success || !BLUserInfo::isLogined())
                                           return shutDown(kExitSignIn, QStringLiteral("the phone login failed: %1").arg(message));
                                       m_output.write(PeerOutput::kSignedIn, {{QStringLiteral("uid"), BLUserInfo::uidString()}});
                                       signInRealtime();
                                   });
}

void RoomPeer::signInRealtime()
{
    QPointer<RoomPeer> self(this);
    m_client->loginWithUid(BLUserInfo::uidString(), BLUserInfo::tencentSDKSign(), [self](int code) {
        platform::dispatch::mainAsync([self, code] {
            if (!self || self->m_stage != Stage::SigningIn)
                return;
            if (code != 0)
                return self->shutDown(kExitSignIn, QStringLiteral("the real-time sign-in failed with code %1").arg(code));
            self->m_realtimeSignedIn = true;
            self->lookUpRoom();
        });
    });
    // As the room screen does: a delegate of both managers from the
    // sign-in on, not waiting for its answer.
    if (auto manager = m_client->imManager())
        manager->addDelegate(m_delegates);
    m_client->multiLiveManager()->addDelegate(m_delegates);
}

void RoomPeer::lookUpRoom()
{
    m_liveService->queryRoomWithID(m_options.roomId, [this](bool success, std::optional<BLRoom> room, const QString& message) {
        if (m_stage != Stage::SigningIn)
            return;
        if (!success || !room)
            return shutDown(kExitRoom, QStringLiteral("the room could not be looked up: %1").arg(message));
        m_room = *room;
        m_hostUid = QString::number(m_room.anthorUID());
        if (m_options.isHost() && !m_room.isAnthor())
            return shutDown(kExitRoom, QStringLiteral("this account does not host room %1").arg(m_options.roomId));
        m_stage = Stage::Entering;
        enterLiveRoom();
    });
}

// --- Entering --------------------------------------------------------------

void RoomPeer::enterLiveRoom()
{
    const qint64 state = m_room.roomState();
    if (m_options.isHost()) {
        if (state == BLRoom::NotStarted) {
            // A host peer starts its live as the start button would.
            m_room.setStartNow(true);
        } else if (state != BLRoom::Living) {
            return shutDown(kExitRoom, QStringLiteral("room %1 is in state %2: neither waiting nor on air")
                                           .arg(m_options.roomId)
                                           .arg(state));
        }
        return enterAudioRoom();
    }
    if (state == BLRoom::NotStarted && !m_room.startNow())
        return enterChatOnly(false);
    enterAudioRoom();
}

void RoomPeer::enterChatOnly(bool hostAbsent)
{
    QPointer<RoomPeer> self(this);
    m_enteredAnything = true;
    m_client->multiLiveManager()->enterChatRoom(chatRoomId(), m_options.isHost(), [self, hostAbsent](int code) {
        platform::dispatch::mainAsync([self, code, hostAbsent] {
            if (!self || self->m_stage != Stage::Entering)
                return;
            if (code != 0 && code != kGroupExistsOther && code != kGroupExistsOwn)
                return self->shutDown(kExitRoom, QStringLiteral("joining the chat group failed with code %1").arg(code));
            self->m_stage = Stage::ChatOnly;
            // After the host was found absent the entered message waits for
            // the audio room entry.
            if (code == 0 && !hostAbsent && !self->m_options.isHost() && !self->m_hasSendEnterRoomMsg) {
                self->sendMessage(roommessage::kEnterRoom);
                self->m_hasSendEnterRoomMsg = true;
            }
            self->m_output.write(PeerOutput::kChatEntered,
                                 {{QStringLiteral("code"), code}, {QStringLiteral("hostAbsent"), hostAbsent}});
        });
    });
}

void RoomPeer::enterAudioRoom()
{
    m_enteredAnything = true;
    auto manager = m_client->multiLiveManager();
    const auto shortId = quint32(m_room.shortRoomID());
    if (m_options.isHost())
        manager->createRoom(shortId, chatRoomId());
    else
        manager->enterRoom(shortId, chatRoomId());
}

void RoomPeer::enterRoomComplete(int code)
{
    if (m_stage != Stage::Entering && m_stage != Stage::ChatOnly)
        return;
    if (code == 0 || code == kGroupExistsOther || code == kGroupExistsOwn)
        return enterRoomSucceed();
    if (code == kHostAbsent && !m_options.isHost()) {
        // The host is not in the audio room: chat only, until the live
        // starts (105).
        spdlog::warn("【直播间】the host is not in the audio room yet");
        m_stage = Stage::Entering;
        return enterChatOnly(true);
    }
    shutDown(kExitRoom, QStringLiteral("entering the audio room failed with code %1").arg(code));
}

void RoomPeer::enterRoomSucceed()
{
    m_stage = Stage::Entering;
    m_audioEntered = true;
    const QString pushFlow = m_room.pushFlow();
    if (m_options.isHost() && m_options.relay && !m_relayStarted) {
        if (pushFlow.isEmpty())
            return shutDown(kExitRoom, QStringLiteral("the room has no push address to relay to"));
        m_client->multiLiveManager()->startPushStream(pushFlow);
        m_relayStarted = true;
    }
    const bool startsNow = m_room.roomState() == BLRoom::NotStarted && m_room.isAnthor() && m_room.startNow();
    m_liveService->enterLive(m_room.roomID(), [](const BLAPIResult&) {});
    if (!m_options.isHost() && !m_hasSendEnterRoomMsg)
        sendMessage(roommessage::kEnterRoom);
    if (startsNow)
        return timeToStartLive();
    becomeReady();
}

void RoomPeer::timeToStartLive()
{
    m_liveService->startLive(m_room.roomID(), [this](bool success, std::optional<BLRoom> room, const QString& message) {
        if (m_stage != Stage::Entering)
            return;
        if (!success || !room)
            return shutDown(kExitRoom, QStringLiteral("starting the live failed: %1").arg(message));
        m_room = *room;
        m_room.setRoomState(BLRoom::Living);
        sendMessage(roommessage::kLiveStarted);
        becomeReady();
    });
}

void RoomPeer::becomeReady()
{
    m_stage = Stage::InRoom;
    m_output.write(PeerOutput::kReady, {{QStringLiteral("role"), m_options.isHost() ? QStringLiteral("host") : QStringLiteral("listener")},
                                        {QStringLiteral("uid"), BLUserInfo::uidString()},
                                        {QStringLiteral("roomId"), m_room.roomID()},
                                        {QStringLiteral("shortRoomId"), m_room.shortRoomID()},
                                        {QStringLiteral("hostUid"), m_hostUid},
                                        {QStringLiteral("relay"), m_relayStarted}});
    if (!m_options.say.isEmpty())
        sendText(m_options.say);
    if (m_options.seconds > 0 && !m_secondsTimer.isActive())
        m_secondsTimer.start(std::chrono::milliseconds(qint64(m_options.seconds * 1000)));
}

// --- Messages --------------------------------------------------------------

void RoomPeer::sendText(const QString& text)
{
    sendMessage(roommessage::kComment, QJsonValue(text));
}

void RoomPeer::sendMessage(int type, const std::optional<QJsonValue>& content)
{
    // Who sends is read from the session store at the moment of sending.
    const roommessage::Sender sender{BLUserInfo::uidString(), BLUserInfo::userName(), BLUserInfo::userHeadImage()};
    sendRaw(roommessage::build(type, sender, content));
}

void RoomPeer::sendRaw(const QByteArray& data)
{
    if (auto manager = m_client->imManager())
        manager->sendCumtomMessage(data);
}

void RoomPeer::sendBurst(int count, int intervalMs)
{
    m_burstTimer.stop();
    if (intervalMs == 0) {
        for (int i = 1; i <= count; ++i)
            sendText(PeerCommand::burstText(i, PeerOutput::monotonicMicros()));
        return;
    }
    m_burstSent = 0;
    m_burstCount = count;
    m_burstTimer.setTimerType(Qt::PreciseTimer);
    m_burstTimer.start(intervalMs);
}

void RoomPeer::handleCommand(const QByteArray& line)
{
    const PeerCommand command = PeerCommand::parse(QString::fromUtf8(line));
    if (command.kind == PeerCommand::Kind::Invalid) {
        m_output.write(PeerOutput::kError, {{QStringLiteral("message"), command.error}});
        return;
    }
    if (command.kind == PeerCommand::Kind::Leave)
        return leave();
    if (!inChatGroup()) {
        m_output.write(PeerOutput::kError, {{QStringLiteral("message"), QStringLiteral("not in the room yet")}});
        return;
    }
    QJsonObject sent;
    switch (command.kind) {
    case PeerCommand::Kind::Say:
        sendText(command.text);
        sent.insert(QStringLiteral("t"), QString::number(roommessage::kComment));
        break;
    case PeerCommand::Kind::Burst:
        sendBurst(command.count, command.intervalMs);
        sent.insert(QStringLiteral("t"), QString::number(roommessage::kComment));
        sent.insert(QStringLiteral("count"), command.count);
        break;
    case PeerCommand::Kind::Message:
        sendMessage(command.type, command.content);
        sent.insert(QStringLiteral("t"), QString::number(command.type));
        break;
    case PeerCommand::Kind::Send:
        sendRaw(command.raw);
        sent.insert(QStringLiteral("raw"), true);
        break;
    default:
        return;
    }
    m_output.write(PeerOutput::kSent, sent);
}

void RoomPeer::receivedMessage(const QList<BMIMMessage>& messages)
{
    for (const BMIMMessage& message : messages) {
        if (m_stage == Stage::Closing || m_stage == Stage::Done)
            return;
        dealIMMessage(message);
    }
}

void RoomPeer::dealIMMessage(const BMIMMessage& message)
{
    switch (message.type) {
    case BMIMMessage::Custom:
        return dealIMCustomMessage(message);
    case BMIMMessage::Text:
        m_output.write(PeerOutput::kText, {{QStringLiteral("from"), message.from},
                                           {QStringLiteral("own"), message.isOwner},
                                           {QStringLiteral("text"), message.text}});
        return;
    case BMIMMessage::System:
        m_output.write(PeerOutput::kSystem, {{QStringLiteral("tips"), message.tips}});
        if (message.tips == BMIMMessage::TipsGroupDismissed)
            endRoom(QStringLiteral("dismissed"));
        return;
    default:
        return;
    }
}

void RoomPeer::dealIMCustomMessage(const BMIMMessage& message)
{
    const roommessage::Verdict verdict = roommessage::check(message, m_hostUid);
    if (!verdict.accepted) {
        QJsonObject fields{{QStringLiteral("from"), message.from},
                           {QStringLiteral("own"), message.isOwner},
                           {QStringLiteral("reason"), verdict.reason}};
        if (!verdict.object.isEmpty())
            fields.insert(QStringLiteral("message"), verdict.object);
        m_output.write(PeerOutput::kDropped, fields);
        return;
    }
    m_output.write(PeerOutput::kMessage, {{QStringLiteral("from"), message.from},
                                          {QStringLiteral("own"), message.isOwner},
                                          {QStringLiteral("message"), verdict.object}});
    switch (verdict.message.type) {
    case roommessage::kEndRoom:
        return endRoom(QStringLiteral("103"));
    case roommessage::kLiveStarted:
        if (!m_options.isHost() && !m_audioEntered && m_stage == Stage::ChatOnly) {
            m_room.setRoomState(BLRoom::Living);
            m_stage = Stage::Entering;
            enterAudioRoom();
        }
        return;
    default:
        return;
    }
}

// --- Leaving ---------------------------------------------------------------

void RoomPeer::leave()
{
    if (m_stage == Stage::Done)
        return;
    if (m_stage == Stage::Closing)
        return;
    if (!m_options.isHost() || m_stage != Stage::InRoom || m_room.roomState() != BLRoom::Living)
        return shutDown(kExitOk, QString());
    // The host ends the live first; its leaving dismisses the chat group,
    // which ends the room for every listener.
    m_stage = Stage::Closing;
    m_secondsTimer.stop();
    m_burstTimer.stop();
    m_liveService->anthorEndLive(m_room.roomID(), [this](bool success, std::optional<BLLiveEnd> end, const QString& message) {
        if (success && end) {
            QJsonObject fields = figuresJson(*end);
            fields.insert(QStringLiteral("by"), QStringLiteral("host"));
            m_output.write(PeerOutput::kRoomEnded, fields);
        }
        const int code = success ? kExitOk : kExitEnd;
        const QString why = success ? QString() : QStringLiteral("ending the live failed: %1").arg(message);
        leaveRoomsThen([this, code, why] { signOutThen([this, code, why] { finish(code, why); }); });
    });
}

void RoomPeer::endRoom(const QString& by)
{
    if (m_stage == Stage::Closing || m_stage == Stage::Done)
        return;
    m_stage = Stage::Closing;
    m_secondsTimer.stop();
    m_burstTimer.stop();
    if (m_options.isHost()) {
        // A host only leaves the rooms.
        m_output.write(PeerOutput::kRoomEnded, {{QStringLiteral("by"), by}});
        leaveRoomsThen([this] { signOutThen([this] { finish(kExitOk, QString()); }); });
        return;
    }
    leaveRoomsThen([] {});
    m_liveService->audienceEndLive(m_room.roomID(), [this, by](bool success, std::optional<BLLiveEnd> end, const QString&) {
        if (success && end) {
            QJsonObject fields = figuresJson(*end);
            fields.insert(QStringLiteral("by"), by);
            m_output.write(PeerOutput::kRoomEnded, fields);
        }
        const int code = success && end ? kExitOk : kExitEnd;
        const QString why = code == kExitOk ? QString() : QStringLiteral("退出直播间失败");
        // The rooms are being left; sign out once the exits went out.
        platform::dispatch::mainAfter(kChatExitGrace, [self = QPointer<RoomPeer>(this), code, why] {
            if (self)
                self->signOutThen([self, code, why] {
                    if (self)
                        self->finish(code, why);
                });
        });
    });
}

void RoomPeer::tokenErrorAction(const QString& reason)
{
    if (m_stage == Stage::Closing || m_stage == Stage::Done)
        return;
    m_output.write(PeerOutput::kOffline, {{QStringLiteral("reason"), reason}});
    shutDown(kExitOffline, QStringLiteral("the login ended: %1").arg(reason));
}

void RoomPeer::shutDown(int exitCode, const QString& message)
{
    if (m_stage == Stage::Closing || m_stage == Stage::Done)
        return;
    m_stage = Stage::Closing;
    m_secondsTimer.stop();
    m_burstTimer.stop();
    if (!message.isEmpty())
        m_output.write(PeerOutput::kError, {{QStringLiteral("message"), message}});
    auto done = [this, exitCode, message] { finish(exitCode, message); };
    if (!m_realtimeSignedIn)
        return done();
    leaveRoomsThen([this, done] { signOutThen(done); });
}

void RoomPeer::leaveRoomsThen(std::function<void()> next)
{
    if (!m_enteredAnything)
        return next();
    m_client->multiLiveManager()->exitRoom();
    if (!m_audioEntered) {
        // Only the chat group to leave; its exit goes out after the
        // manager's short delay, before the sign-out on the same link.
        platform::dispatch::mainAfter(kChatExitGrace, [self = QPointer<RoomPeer>(this), next] {
            if (self)
                next();
        });
        return;
    }
    auto once = std::make_shared<std::function<void()>>(std::move(next));
    m_afterAudioExit = [once] {
        if (auto run = std::exchange(*once, nullptr))
            run();
    };
    platform::dispatch::mainAfter(kAudioExitWait, [self = QPointer<RoomPeer>(this), once] {
        if (!self)
            return;
        if (auto run = std::exchange(*once, nullptr)) {
            spdlog::warn("【直播间】no answer to the audio room exit; going on");
            run();
        }
    });
}

void RoomPeer::exitRoomComplete(int code)
{
    if (auto next = std::exchange(m_afterAudioExit, nullptr)) {
        // The chat group's exit follows the audio exit at once.
        platform::dispatch::mainAfter(std::chrono::milliseconds(50), [self = QPointer<RoomPeer>(this), next] {
            if (self)
                next();
        });
        return;
    }
    // The service closed the room under us (1005) or another exit answered.
    m_output.write(PeerOutput::kAudioExit, {{QStringLiteral("code"), code}});
}

void RoomPeer::signOutThen(std::function<void()> next)
{
    if (!m_realtimeSignedIn)
        return next();
    m_realtimeSignedIn = false;
    auto once = std::make_shared<std::function<void()>>(std::move(next));
    QPointer<RoomPeer> self(this);
    m_client->logout([self, once](int code) {
        platform::dispatch::mainAsync([self, once, code] {
            if (code != 0)
                spdlog::warn("【登录】real-time sign-out answered {}", code);
            if (auto run = std::exchange(*once, nullptr); run && self)
                run();
        });
    });
    platform::dispatch::mainAfter(kSignOutWait, [self, once] {
        if (auto run = std::exchange(*once, nullptr); run && self)
            run();
    });
}

void RoomPeer::pushRTMPStatus(quint64 state)
{
    m_output.write(PeerOutput::kRelay, {{QStringLiteral("state"), qint64(state)}});
}

void RoomPeer::finish(int exitCode, const QString& message)
{
    if (m_stage == Stage::Done)
        return;
    m_stage = Stage::Done;
    m_secondsTimer.stop();
    m_burstTimer.stop();
    if (!message.isEmpty())
        std::fprintf(stderr, "bmpeer: %s\n", qPrintable(message));
    m_output.write(PeerOutput::kLeft, {{QStringLiteral("exitCode"), exitCode}});
    emit finished(exitCode);
}

} // namespace bmpeer
