/*
 * Drives one headless peer through a run: it asks for an SMS code, signs in with the phone and
 * looks up the room. It then hands the room to a BLLiveRoomFlow and answers the flow's delegate
 * calls, writing each step as a PeerOutput line. Commands from standard input are parsed and go
 * through the flow once it is in the chat group. A failure, a leave or the room ending sets the
 * closing state, leaves the rooms and signs out before finish writes the last line and emits
 * finished with the exit code.
 */
#include "tools/bmpeer/RoomPeer.h"

#include "tools/bmpeer/PeerCommand.h"

#include "BLBusiness/API/BLAPICoreManager.h"
#include "BLBusiness/API/BLAPIManager.h"
#include "BLBusiness/Models/BLRecord.h"
#include "BLBusiness/Services/BLLiveImageService.h"
#include "BLBusiness/Services/BLLiveRoomBackend.h"
#include "BLBusiness/Services/BLLiveService.h"
#include "BLBusiness/Services/BLLoginService.h"
#include "BLBusiness/Services/BLRecordService.h"
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLHttpSettings.h"
#include "platform/Dispatch.h"
#include "realtime/BMSDKClient.h"
#include "realtime/publisher/LiveTypes.h"
#include "realtime/publisher/PushAddress.h"
#include "sdk/audio/devices/VirtualDevices.h"
#include "sdk/net/NetworkedClients.h"

#include <QImage>
#include <QPointer>

#include <cstdio>

namespace bmpeer {

namespace {

// Builds the IM client and the audio context for the realtime server derived from the API root,
// using virtual devices. The microphone is silence unless a tone or a WAV file is given, and the
// tone is checked first. The playout is discarded unless a record file is given. The lambdas
// capture the frequency and paths by value, so they can make devices after options is gone.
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

// The end-of-live figures, under the field names the room-ended line uses.
QJsonObject figuresJson(const BLLiveEnd& end)
{
    return QJsonObject{{QStringLiteral("watchNumber"), end.joinedUserCount()},
                       {QStringLiteral("likeCount"), end.praiseCount()},
                       {QStringLiteral("diamonds"), end.diamonds()},
                       {QStringLiteral("costTime"), end.liveTimeString()}};
}

// An answer that did not come from the service's envelope: the request
// never got there, or what came back was not the service's.
bool isUnanswered(const BLAPIResult& result)
{
    // Any code of zero or more counts as answered, whether it reports success or not.
    return result.code() < 0;
}

} // namespace

RoomPeer::RoomPeer(PeerOptions options, PeerOutput& output, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_output(output),
      m_client(std::make_unique<BMSDKClient>(makeFactories(m_options))),
      m_loginService(new BLLoginService(this)),
      m_liveService(new BLLiveService(this)),
      m_backend(std::make_unique<BLLiveRoomBackend>(*m_liveService))
{
    // Single-shot, so the stay limit ends the run once, through leave.
    m_secondsTimer.setSingleShot(true);
    connect(&m_secondsTimer, &QTimer::timeout, this, &RoomPeer::leave);
    // Each tick sends the next burst comment. The counter is raised before the text is built, so
    // indices start at 1. The timer stops itself once all are sent, or when the peer has no flow
    // or is out of the chat group.
    connect(&m_burstTimer, &QTimer::timeout, this, [this] {
        if (m_burstSent >= m_burstCount || !m_flow || !m_flow->inChatGroup()) {
            m_burstTimer.stop();
            return;
        }
        ++m_burstSent;
        m_flow->sendText(PeerCommand::burstText(m_burstSent, PeerOutput::monotonicMicros()));
    });
    // A token error from the API layer goes to the flow's own handling when a flow exists; before
    // that, it ends the run as an ended login. The token keeps the observer registered until it is
    // reset.
    m_tokenErrorObserver = platform::ObserverToken(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(BLAPICoreManager::kTokenErrorNotification), [this](const platform::Notification&) {
            const QString reason = QStringLiteral("token error");
            if (m_flow)
                m_flow->tokenErrorAction(reason);
            else
                loginEnded(reason);
        }));
}

RoomPeer::~RoomPeer()
{
    // Removing the observer first keeps a late notification from reaching a peer that is being
    // torn down.
    m_tokenErrorObserver.reset();
    // The flow leaves the managers before the client that owns them goes.
    m_flow.reset();
    m_client.reset();
}

// --- Sign-in and look-up ---------------------------------------------------

void RoomPeer::start()
{
    // The run is a chain of callbacks: code request, phone login, room look-up, then the flow's
    // delegate calls.
    requestCode();
}

void RoomPeer::requestCode()
{
    // The answer may arrive after this peer is gone; the QPointer check then makes it a no-op, as
    // does a peer that is already closing.
    QPointer<RoomPeer> self(this);
    BLAPIManager::fetchSMSAuthCodeForLoginWithPhone(m_options.mobile, [self](const BLAPIResult& result) {
        if (!self || self->isClosing())
            return;
        // A negative code is reported with the API root in use, and a refusal with the service's
        // own message; both end the run with the sign-in exit code.
        if (isUnanswered(result))
            return self->shutDown(kExitSignIn, QStringLiteral("the service at %1 did not answer: %2")
                                                   .arg(BLHttpSettings::apiRoot(), result.message()));
        if (!result.isSucceeded())
            return self->shutDown(kExitSignIn, QStringLiteral("the SMS code was refused: %1").arg(result.message()));
        self->loginWithPhone();
    });
}

void RoomPeer::loginWithPhone()
{
    m_loginService->loginWithPhone(m_options.mobile, m_options.code,
                                   [this](const BLAnswer<BLUser>& answer) {
                                       if (isClosing())
                                           return;
                                       // A successful answer is not enough: the session must also
                                       // count as logged in.
                                       if (!answer.succeeded() || !BLUserInfo::isLogined())
                                           return shutDown(kExitSignIn, QStringLiteral("the phone login failed: %1").arg(answer.message));
                                       // The signed-in line is written before the room look-up
                                       // starts.
                                       m_output.write(PeerOutput::kSignedIn, {{QStringLiteral("uid"), BLUserInfo::uidString()}});
                                       lookUpRoom();
                                   });
}

void RoomPeer::lookUpRoom()
{
    m_liveService->queryRoomWithID(m_options.roomId, [this](const BLAnswer<BLRoom>& answer) {
        if (isClosing())
            return;
        // A copy, since checkRoom may mark it to start now before the flow is built from it.
        std::optional<BLRoom> room = answer.value;
        if (!answer.succeeded() || !room)
            return shutDown(kExitRoom, QStringLiteral("the room could not be looked up: %1").arg(answer.message));
        if (const QString problem = checkRoom(*room); !problem.isEmpty())
            return shutDown(kExitRoom, problem);
        // This peer is the flow's delegate, so the callbacks below are the flow reporting back.
        BLLiveRoomFlowDelegate& delegate = *this;
        m_flow = std::make_unique<BLLiveRoomFlow>(*m_client, *m_backend, delegate, BLLiveRoomBackend::flowRoom(*room));
        // The relay choice is set before the real-time sign-in that begins the flow's steps.
        m_flow->setRelayEnabled(m_options.relay);
        m_flow->loginLiveSDK();
    });
}

// Why this run cannot go into the room; empty when it can. A host peer
// starts a live that has not started, as the start-now choice would.
QString RoomPeer::checkRoom(BLRoom& room) const
{
    // A listener takes any room the look-up returned.
    if (!m_options.isHost())
        return {};
    if (!room.isAnthor())
        return QStringLiteral("this account does not host room %1").arg(m_options.roomId);
    // Only a waiting or on-air room can be hosted; any other state fails with its number in the
    // message.
    const qint64 state = room.roomState();
    if (state != BLRoom::NotStarted && state != BLRoom::Living)
        return QStringLiteral("room %1 is in state %2: neither waiting nor on air").arg(m_options.roomId).arg(state);
    if (m_options.relay && room.pushFlow().isEmpty())
        return QStringLiteral("the room has no push address to relay to");
    if (state == BLRoom::NotStarted)
        room.setStartNow(true);
    return {};
}

// --- In the room -----------------------------------------------------------

void RoomPeer::loginLiveSDKFailed(int code)
{
    shutDown(kExitSignIn, QStringLiteral("the real-time sign-in failed with code %1").arg(code));
}

void RoomPeer::enterChatRoomComplete(int code, bool hostAbsent)
{
    // The flow's stage decides success, not the code: any stage other than ChatOnly ends the run,
    // with the code reported.
    if (m_flow->stage() != BLLiveRoomFlow::Stage::ChatOnly)
        return shutDown(kExitRoom, QStringLiteral("joining the chat group failed with code %1").arg(code));
    m_output.write(PeerOutput::kChatEntered, {{QStringLiteral("code"), code}, {QStringLiteral("hostAbsent"), hostAbsent}});
}

void RoomPeer::enterRoomFailed(int code)
{
    shutDown(kExitRoom, QStringLiteral("entering the audio room failed with code %1").arg(code));
}

void RoomPeer::enterRoomSucceed()
{
    // A live that starts now is ready once it is on air.
    if (!m_flow->isStartingLive())
        becomeReady();
}

void RoomPeer::liveStarted()
{
    // Either this or enterRoomSucceed makes the peer ready, and becomeReady acts only once.
    becomeReady();
}

void RoomPeer::startLiveFailed(const QString& message)
{
    shutDown(kExitRoom, QStringLiteral("starting the live failed: %1").arg(message));
}

void RoomPeer::becomeReady()
{
    // Both ready paths may fire, so this guard writes the ready line, sends the --say comment and
    // starts the timer only once.
    if (m_ready)
        return;
    m_ready = true;
    const BLLiveRoomFlow::Room& room = m_flow->room();
    m_output.write(PeerOutput::kReady, {{QStringLiteral("role"), m_options.isHost() ? QStringLiteral("host") : QStringLiteral("listener")},
                                        {QStringLiteral("uid"), BLUserInfo::uidString()},
                                        {QStringLiteral("roomId"), room.roomID},
                                        {QStringLiteral("shortRoomId"), room.shortRoomID},
                                        {QStringLiteral("hostUid"), room.anchorUid},
                                        {QStringLiteral("relay"), m_flow->relayStarted()}});
    if (!m_options.say.isEmpty())
        m_flow->sendText(m_options.say);
    // The stay is counted from the ready moment; 1.5 seconds, for example, starts a 1500 ms timer.
    // The isActive check keeps a running timer from being restarted.
    if (m_options.seconds > 0 && !m_secondsTimer.isActive())
        m_secondsTimer.start(std::chrono::milliseconds(qint64(m_options.seconds * 1000)));
}

void RoomPeer::sendBurst(int count, int intervalMs)
{
    // A new burst replaces one that is still running.
    m_burstTimer.stop();
    // With no interval, every comment goes out within this call, each stamped with its own send
    // time.
    if (intervalMs == 0) {
        for (int i = 1; i <= count; ++i)
            m_flow->sendText(PeerCommand::burstText(i, PeerOutput::monotonicMicros()));
        return;
    }
    // The timer's tick reads these counters. A QTimer fires first after one interval, so "burst 3
    // 250" sends #1 at about 250 ms, #2 at 500 ms and #3 at 750 ms, and the fourth tick stops the
    // timer.
    m_burstSent = 0;
    m_burstCount = count;
    m_burstTimer.setTimerType(Qt::PreciseTimer);
    m_burstTimer.start(intervalMs);
}

void RoomPeer::handleCommand(const QByteArray& line)
{
    const PeerCommand command = PeerCommand::parse(QString::fromUtf8(line));
    // A malformed line is reported and otherwise ignored, and the run goes on.
    if (command.kind == PeerCommand::Kind::Invalid) {
        m_output.write(PeerOutput::kError, {{QStringLiteral("message"), command.error}});
        return;
    }
    // Leave is taken at any stage, even before the room is entered.
    if (command.kind == PeerCommand::Kind::Leave)
        return leave();
    if (!m_flow || !m_flow->inChatGroup()) {
        m_output.write(PeerOutput::kError, {{QStringLiteral("message"), QStringLiteral("not in the room yet")}});
        return;
    }
    // The sent line records what was handed to the flow, not what was delivered. For a timed burst
    // it is written before any of the comments go out.
    QJsonObject sent;
    switch (command.kind) {
    case PeerCommand::Kind::Say:
        m_flow->sendText(command.text);
        sent.insert(QStringLiteral("t"), QString::number(BLRoomMessageTypeComment));
        break;
    case PeerCommand::Kind::Burst:
        sendBurst(command.count, command.intervalMs);
        sent.insert(QStringLiteral("t"), QString::number(BLRoomMessageTypeComment));
        sent.insert(QStringLiteral("count"), command.count);
        break;
    case PeerCommand::Kind::Message:
        m_flow->sendMessage(command.type, command.content);
        sent.insert(QStringLiteral("t"), QString::number(command.type));
        break;
    case PeerCommand::Kind::Send:
        m_flow->sendRaw(command.raw);
        sent.insert(QStringLiteral("raw"), true);
        break;
    case PeerCommand::Kind::Picture:
        // Announced once the upload has answered.
        return showPicture(command.text);
    // Leave and Invalid were handled above, so nothing else reaches here.
    default:
        return;
    }
    m_output.write(PeerOutput::kSent, sent);
}

void RoomPeer::showPicture(const QString& file)
{
    // The image is loaded before the role check, so a bad file is reported as not a picture even
    // to a listener.
    const QImage image(file);
    if (!m_options.isHost() || image.isNull()) {
        const QString why = image.isNull() ? QStringLiteral("not a picture: %1").arg(file)
                                           : QStringLiteral("only the host shows pictures");
        m_output.write(PeerOutput::kError, {{QStringLiteral("message"), why}});
        return;
    }
    // The room is copied into the callback, so the record uses the room data from when the upload
    // began.
    const BLLiveRoomFlow::Room room = m_flow->room();
    QPointer<RoomPeer> self(this);
    BLLiveImageService::uploadImage(room.roomID, image, [self, room](const BLAnswer<BLSelectPictureViewModel>& answer) {
        // Stops if the peer or its flow went away while the upload ran.
        if (!self || !self->m_flow)
            return;
        const std::optional<BLSelectPictureViewModel>& picture = answer.value;
        if (!answer.succeeded() || !picture) {
            self->m_output.write(PeerOutput::kError, {{QStringLiteral("message"), QStringLiteral("the picture was not uploaded")}});
            return;
        }
        const QString url = picture->imageURL();
        // Announces the picture, then writes its playback record. The record's answer is ignored,
        // and the sent line does not wait for it.
        self->m_flow->sendMessage(BLRoomMessageTypeShowPicture, QJsonObject{{QStringLiteral("imageUrl"), url}});
        BLRecord record;
        record.setRoomID(room.roomID);
        record.setAnthorUID(room.anchorUid.toLongLong());
        record.setType(BLRecord::kTypePicture);
        record.setContentData(url);
        BLRecordService::writeRecordMessge(record, [](const BLAnswer<>&) {});
        self->m_output.write(PeerOutput::kSent, {{QStringLiteral("t"), QString::number(BLRoomMessageTypeShowPicture)},
                                                 {QStringLiteral("imageUrl"), url}});
    });
}

void RoomPeer::receivedRoomMessage(const BMIMMessage& received, const BLRoomMessage::Verdict& verdict)
{
    // Accepted room messages are printed with the parsed object as received.
    m_output.write(PeerOutput::kMessage, {{QStringLiteral("from"), received.from},
                                          {QStringLiteral("own"), received.isOwner},
                                          {QStringLiteral("message"), verdict.object}});
}

void RoomPeer::droppedRoomMessage(const BMIMMessage& received, const BLRoomMessage::Verdict& verdict)
{
    QJsonObject fields{{QStringLiteral("from"), received.from},
                       {QStringLiteral("own"), received.isOwner},
                       {QStringLiteral("reason"), verdict.reason}};
    // An empty object means the data never parsed, so the line has no message field.
    if (!verdict.object.isEmpty())
        fields.insert(QStringLiteral("message"), verdict.object);
    m_output.write(PeerOutput::kDropped, fields);
}

void RoomPeer::receivedTextMessage(const BMIMMessage& received)
{
    m_output.write(PeerOutput::kText, {{QStringLiteral("from"), received.from},
                                       {QStringLiteral("own"), received.isOwner},
                                       {QStringLiteral("text"), received.text}});
}

void RoomPeer::receivedSystemMessage(const BMIMMessage& received)
{
    m_output.write(PeerOutput::kSystem, {{QStringLiteral("tips"), received.tips}});
}

void RoomPeer::audioRoomExited(int code)
{
    m_output.write(PeerOutput::kAudioExit, {{QStringLiteral("code"), code}});
}

void RoomPeer::pushRTMPStatus(quint64 state)
{
    // Latches once the relay reports connected; finish reads it to judge the relay.
    if (state == livestate::kConnected)
        m_relayConnected = true;
    m_output.write(PeerOutput::kRelay, {{QStringLiteral("state"), qint64(state)}});
}

// --- Leaving ---------------------------------------------------------------

void RoomPeer::leave()
{
    if (isClosing())
        return;
    // Only a ready host of a room that is on air must end the live; anyone else just shuts down
    // with the clean exit code.
    if (!m_options.isHost() || !m_ready || m_flow->room().roomState != BLLiveRoomFlow::kRoomLiving)
        return shutDown(kExitOk, QString());
    // The host ends the live first; its leaving dismisses the chat group,
    // which ends the room for every listener.
    m_closing = true;
    m_flow->close();
    m_secondsTimer.stop();
    m_burstTimer.stop();
    // The end figures are printed only when the service answered with them. A failed end still
    // leaves and signs out, but exits with kExitEnd and the service's message.
    m_liveService->anthorEndLive(m_flow->room().roomID, [this](const BLAnswer<BLLiveEnd>& answer) {
        const bool success = answer.succeeded();
        const std::optional<BLLiveEnd>& end = answer.value;
        const QString& message = answer.message;
        if (success && end) {
            QJsonObject fields = figuresJson(*end);
            fields.insert(QStringLiteral("by"), QStringLiteral("host"));
            m_output.write(PeerOutput::kRoomEnded, fields);
        }
        const int code = success ? kExitOk : kExitEnd;
        const QString why = success ? QString() : QStringLiteral("ending the live failed: %1").arg(message);
        leaveAndSignOutThen([this, code, why] { finish(code, why); });
    });
}

void RoomPeer::roomEnded(const QString& by)
{
    if (isClosing())
        return;
    m_closing = true;
    m_secondsTimer.stop();
    m_burstTimer.stop();
    // A host's room ends without a request for end figures, so its room-ended line carries only
    // "by".
    if (m_options.isHost()) {
        // A host only leaves the rooms.
        m_output.write(PeerOutput::kRoomEnded, {{QStringLiteral("by"), by}});
        leaveAndSignOutThen([this] { finish(kExitOk, QString()); });
        return;
    }
    // A listener starts leaving the rooms at once without waiting on it, and asks for its end
    // figures right away.
    m_flow->leaveRoomsThen([] {});
    m_liveService->audienceEndLive(m_flow->room().roomID, [this, by](const BLAnswer<BLLiveEnd>& answer) {
        const bool success = answer.succeeded();
        const std::optional<BLLiveEnd>& end = answer.value;
        if (success && end) {
            QJsonObject fields = figuresJson(*end);
            fields.insert(QStringLiteral("by"), by);
            m_output.write(PeerOutput::kRoomEnded, fields);
        }
        // A success that brings no figures also counts as a failed end here.
        const int code = success && end ? kExitOk : kExitEnd;
        // The failure text is fixed and does not carry the service's message.
        const QString why = code == kExitOk ? QString() : QStringLiteral("退出直播间失败");
        // The rooms are being left; sign out once the exits went out.
        platform::dispatch::mainAfter(BLLiveRoomFlow::kChatExitGrace, [self = QPointer<RoomPeer>(this), code, why] {
            if (self)
                self->m_flow->logoutThen([self, code, why] {
                    if (self)
                        self->finish(code, why);
                });
        });
    });
}

void RoomPeer::loginEnded(const QString& reason)
{
    if (isClosing())
        return;
    // The offline line comes before the error line that shutDown writes.
    m_output.write(PeerOutput::kOffline, {{QStringLiteral("reason"), reason}});
    shutDown(kExitOffline, QStringLiteral("the login ended: %1").arg(reason));
}

void RoomPeer::shutDown(int exitCode, const QString& message)
{
    // Only the first shutdown counts; a later one, such as a second failure while leaving, is
    // dropped.
    if (isClosing())
        return;
    m_closing = true;
    m_secondsTimer.stop();
    m_burstTimer.stop();
    // An empty message, as on a clean leave, writes no error line.
    if (!message.isEmpty())
        m_output.write(PeerOutput::kError, {{QStringLiteral("message"), message}});
    leaveAndSignOutThen([this, exitCode, message] { finish(exitCode, message); });
}

void RoomPeer::leaveAndSignOutThen(std::function<void()> next)
{
    // Before the room look-up has built a flow there is nothing to leave or sign out of, so next
    // runs at once.
    if (!m_flow)
        return next();
    // Rooms first, then logout, then next; the continuation is moved into the callback.
    m_flow->leaveRoomsThen([this, next = std::move(next)] { m_flow->logoutThen(next); });
}

void RoomPeer::finish(int exitCode, const QString& message)
{
    // More than one path can reach finish, but only the first writes the last line and emits
    // finished.
    if (m_done)
        return;
    m_done = true;
    m_secondsTimer.stop();
    m_burstTimer.stop();
    QString why = message;
    // A relay that never got through is no clean run, whatever else went
    // well.
    if (exitCode == kExitOk && m_flow && m_flow->relayStarted() && !m_relayConnected) {
        exitCode = kExitRelay;
        why = QStringLiteral("the relay never connected to %1").arg(PushAddress::redacted(m_flow->room().pushFlow));
        m_output.write(PeerOutput::kError, {{QStringLiteral("message"), why}});
    }
    // The reason also goes to stderr, prefixed with "bmpeer:".
    if (!why.isEmpty())
        std::fprintf(stderr, "bmpeer: %s\n", qPrintable(why));
    // Always the last output line of the run, written before the finished signal.
    m_output.write(PeerOutput::kLeft, {{QStringLiteral("exitCode"), exitCode}});
    emit finished(exitCode);
}

} // namespace bmpeer
