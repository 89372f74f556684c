#include "realtime/BLLiveRoomFlow.h"

#include "platform/Dispatch.h"
#include "realtime/BLLiveRoomSender.h"
#include "realtime/BMRealtimeCodes.h"
#include "realtime/BMIMManagerDelegate.h"
#include "realtime/BMMultiLiveManagerDelegate.h"
#include "realtime/BMSDKClient.h"
#include "sdk/audio/AudioTypes.h"
#include "sdk/im/IMTypes.h"

#include <QPointer>

#include <algorithm>

#include <spdlog/spdlog.h>

namespace {

using namespace std::chrono_literals;

// The chat group exists already, or this member is in it already (a
// listener who waited there for the start): as good as joined.
bool isJoined(int code)
{
    return code == 0 || code == sdk::im::code::kGroupIdUsedByOther || code == sdk::im::code::kGroupIdUsedBySelf
           || code == sdk::im::code::kAlreadyGroupMember;
}

} // namespace

// The managers hold their delegates strongly and call them on the main
// thread; this forwards to the flow while it exists.
class BLLiveRoomFlow::Listener final : public BMIMManagerDelegate, public BMMultiLiveManagerDelegate {
public:
    explicit Listener(BLLiveRoomFlow* flow) : m_flow(flow) {}

    void receivedMessage(const QList<BMIMMessage>& messages) override
    {
        if (m_flow)
            m_flow->receivedMessage(messages);
    }
    void forceOffline() override
    {
        if (m_flow)
            m_flow->tokenErrorAction(QStringLiteral("forced offline"));
    }
    void tokenExpired() override
    {
        if (m_flow)
            m_flow->tokenErrorAction(QStringLiteral("signature expired"));
    }
    void connectionLost() override
    {
        if (m_flow)
            m_flow->linkLost();
    }
    void reconnected() override
    {
        if (m_flow)
            m_flow->linkRestored();
    }
    void enterRoomComplete(qint32 code) override
    {
        if (m_flow)
            m_flow->enterRoomComplete(code);
    }
    void exitRoomComplete(qint32 code) override
    {
        if (m_flow)
            m_flow->exitRoomComplete(code);
    }
    void pushRTMPStatus(quint64 state) override
    {
        if (m_flow)
            m_flow->pushRTMPStatus(state);
    }
    void endpointsUpdateInfo(qint32 eventId, const BMEndpointList& list) override
    {
        if (!m_flow || m_flow->m_stage == Stage::Closing)
            return;
        m_flow->m_delegate.endpointsUpdateInfo(eventId);
        if (m_flow && eventId == bmendpoint::kMembersJoined) {
            QList<QString> uids;
            for (const sdk::im::MemberInfo& member : list.members)
                uids << member.member;
            m_flow->membersJoined(uids);
        }
    }

private:
    QPointer<BLLiveRoomFlow> m_flow;
};

BLLiveRoomFlow::BLLiveRoomFlow(BMSDKClient& client, BLLiveRoomEndpoints& endpoints, BLLiveRoomFlowDelegate& delegate,
                               Room room, QObject* parent)
    : QObject(parent),
      m_client(client),
      m_endpoints(endpoints),
      m_delegate(delegate),
      m_room(std::move(room)),
      m_listener(std::make_shared<Listener>(this)),
      m_wait([this](BLListenerWait::State tried) { tryAgain(tried); }),
      m_sender(std::make_unique<BLLiveRoomSender>([&endpoints] { return endpoints.signedInUser(); },
                                                   [&client](const QByteArray& data) {
                                                       if (auto manager = client.imManager())
                                                           manager->sendCumtomMessage(data);
                                                   }))
{
    m_wait.setPlannedStart(m_room.liveStartTime);
}

BLLiveRoomFlow::~BLLiveRoomFlow()
{
    stopListening();
}

void BLLiveRoomFlow::stopListening()
{
    if (auto manager = m_client.multiLiveManager())
        manager->removeDelegate(static_cast<BMMultiLiveManagerDelegate*>(m_listener.get()));
    if (auto manager = m_client.imManager())
        manager->removeDelegate(static_cast<BMIMManagerDelegate*>(m_listener.get()));
}

QString BLLiveRoomFlow::chatRoomId() const
{
    return QString::number(m_room.roomID);
}

// --- Sign-in ---------------------------------------------------------------

void BLLiveRoomFlow::loginLiveSDK()
{
    if (m_stage != Stage::Idle)
        return;
    m_stage = Stage::SigningIn;
    m_userEntry = true;
    listenToManagers();
    if (!m_client.getLoginUser().isEmpty())
        return enterLiveRoom();
    QPointer<BLLiveRoomFlow> self(this);
    m_client.loginWithUid(m_endpoints.signedInUser().uid, m_endpoints.realtimeSign(), [self](int code) {
        platform::dispatch::mainAsync([self, code] {
            if (!self || self->m_stage != Stage::SigningIn)
                return;
            if (code != 0) {
                self->m_stage = Stage::Idle;
                return self->m_delegate.loginLiveSDKFailed(code);
            }
            self->m_realtimeSignedIn = true;
            self->enterLiveRoom();
        });
    });
}

// A listener of both managers from the sign-in on, not waiting for its
// answer.
void BLLiveRoomFlow::listenToManagers()
{
    if (auto manager = m_client.imManager())
        manager->addDelegate(m_listener);
    if (auto manager = m_client.multiLiveManager())
        manager->addDelegate(m_listener);
}

// --- Entering --------------------------------------------------------------

void BLLiveRoomFlow::enterLiveRoom()
{
    m_stage = Stage::Entering;
    if (!entersAudioRoom())
        return enterChatOnly(false);
    enterAudioRoom();
}

// The host enters its audio room for a live on air or one it starts now; a
// listener only for a live it was told is on air.
bool BLLiveRoomFlow::entersAudioRoom() const
{
    return isOnAir() || (isAnchor() && m_room.startNow);
}

void BLLiveRoomFlow::enterChatOnly(bool hostAbsent)
{
    m_enteredAnything = true;
    joinChatGroup([this, hostAbsent](int code) {
        if (m_stage == Stage::Entering)
            chatGroupAnswered(code, hostAbsent);
    });
}

void BLLiveRoomFlow::chatGroupAnswered(int code, bool hostAbsent)
{
    m_chatGroupCode = code;
    m_chatJoined = isJoined(code);
    m_stage = m_chatJoined ? Stage::ChatOnly : Stage::Idle;
    m_userEntry = false;
    // After the host was found absent the entered message waits for the
    // audio room entry.
    if (code == 0 && !hostAbsent && !isAnchor() && !m_hasSendEnterRoomMsg) {
        sendEnterRoomMessage();
        m_hasSendEnterRoomMsg = true;
    }
    // The owner may close the flow, or let it go, on the answer.
    QPointer<BLLiveRoomFlow> self(this);
    m_delegate.enterChatRoomComplete(code, hostAbsent);
    if (!self)
        return;
    move(chatGroupEvent(code, hostAbsent));
}

BLRoomTransitions::Event BLLiveRoomFlow::chatGroupEvent(int code, bool hostAbsent)
{
    if (isJoined(code))
        return hostAbsent ? Event::GroupJoinedHostAway : Event::GroupJoined;
    return code == sdk::im::code::kGroupNotFound ? Event::GroupMissing : Event::GroupFailed;
}

void BLLiveRoomFlow::enterAudioRoom()
{
    m_enteredAnything = true;
    auto manager = m_client.multiLiveManager();
    const auto shortId = quint32(m_room.shortRoomID);
    // Nobody hears the host before its live is on air; a listener's entry
    // is as it always was, whatever a host's flow left before it.
    manager->setMicOnEntry(!isAnchor() || isOnAir());
    if (isAnchor())
        manager->createRoom(shortId, chatRoomId());
    else
        manager->enterRoom(shortId, chatRoomId());
}

void BLLiveRoomFlow::enterRoomComplete(int code)
{
    if (m_stage != Stage::Entering && m_stage != Stage::ChatOnly)
        return;
    if (isJoined(code)) {
        // The audio room was entered; the code is the chat group's.
        m_chatGroupCode = code;
        m_chatJoined = true;
        return enterRoomSucceed();
    }
    audioEntryFailed(code);
}

void BLLiveRoomFlow::audioEntryFailed(int code)
{
    // A host is never told that the host is away: 10003 on the host's own
    // entry is a failed entry like any other.
    if (!isAnchor() && code == sdk::im::code::kGroupNotFound) {
        // The host's audio room let us in, but the host has not made its
        // chat group yet: only the group is joined later.
        spdlog::warn("【直播间】the host's chat group is not there yet");
        m_chatGroupCode = code;
        m_audioEntered = true;
        m_stage = Stage::Idle;
        m_userEntry = false;
        noteHostAbsent();
        return move(Event::AudioGroupMissing);
    }
    if (isAnchor() && (code == sdk::im::code::kNotSignedIn || code == bmcode::kNoIMClient)) {
        // The host's audio room was made, its chat group not: the manager
        // keeps the audio room (a second create would be skipped), and the
        // group alone is made again on the timer.
        spdlog::warn("【直播间】the host's chat group answered {}; making it again later", code);
        m_chatGroupCode = code;
        m_chatJoined = false;
        m_audioEntered = true;
        m_stage = Stage::Idle;
        m_userEntry = false;
        return move(Event::GroupFailed);
    }
    if (!isAnchor() && code == sdk::audio::code::kHostAbsent) {
        // On air, but the host is not in its audio room: chat only, trying
        // the audio room again until it is there.
        spdlog::warn("【直播间】the host is not in the audio room yet");
        noteHostAbsent();
        m_stage = m_chatJoined ? Stage::ChatOnly : Stage::Idle;
        return move(Event::HostAbsent);
    }
    m_stage = m_chatJoined && !isAnchor() ? Stage::ChatOnly : Stage::Idle;
    move(Event::AudioFailed);
    m_userEntry = false;
    // Only an entry that leaves no wait behind is told: the user's own
    // opening, or a host off air. A try of the flow's own waits on.
    if (m_wait.state() != BLListenerWait::State::None)
        return spdlog::warn("【直播间】the audio room answered {} to a try of the flow's own; waiting on", code);
    // The host off air is told its start failed: the tap is answered, and
    // only the next one enters the audio room again.
    if (isAnchor() && !isOnAir())
        m_room.startNow = false;
    m_delegate.enterRoomFailed(code);
}

void BLLiveRoomFlow::enterRoomSucceed()
{
    m_stage = Stage::InRoom;
    m_audioEntered = true;
    m_userEntry = false;
    // In: a later absence of the host is told again.
    m_hostAbsentNoted = false;
    move(Event::AudioEntered);
    // The microphone was set as the audio room answered; a start answered
    // between that and this entry's end set it too late for this entry.
    if (isAnchor())
        openMicrophone(isOnAir());
    startRelay();
    if (isAnchor() && m_room.roomState == kRoomNotStarted && m_room.startNow && !m_startingLive)
        timeToStartLive();
    m_endpoints.enterLive(m_room.roomID);
    if (!isAnchor() && !m_hasSendEnterRoomMsg)
        sendEnterRoomMessage();
    const bool announceStart = isAnchor() && std::exchange(m_startUnannounced, false);
    if (announceStart)
        sendMessage(BLRoomMessageTypeLiveStarted);
    QPointer<BLLiveRoomFlow> self(this);
    m_delegate.enterRoomSucceed();
    // The host is told it is heard only now that it is in its audio room.
    if (self && announceStart && m_stage != Stage::Closing)
        m_delegate.liveStarted();
}

// The host relays the room audio to its push address, once: the room's,
// or the one "/room/start" answered for a room handed in without it.
void BLLiveRoomFlow::startRelay()
{
    if (isAnchor() && m_relayEnabled && !m_relayStarted && !m_room.pushFlow.isEmpty())
        m_relayStarted = m_client.multiLiveManager()->startPushStream(m_room.pushFlow);
}

void BLLiveRoomFlow::timeToStartLive()
{
    m_startingLive = true;
    QPointer<BLLiveRoomFlow> self(this);
    m_endpoints.startLive(m_room.roomID, [self](const BLLiveRoomEndpoints::StartAnswer& answer) {
        if (!self || self->m_stage == Stage::Closing)
            return;
        self->startAnswered(answer);
    });
}

// The answer is taken whatever the stage: the start happened or did not.
// A refused start leaves the host in the audio room of a live that has not
// started, silent, to start again from there (startLiveNow).
void BLLiveRoomFlow::startAnswered(const BLLiveRoomEndpoints::StartAnswer& answer)
{
    m_startingLive = false;
    if (!answer.success) {
        m_room.startNow = false;
        openMicrophone(false);
        return m_delegate.startLiveFailed(answer.message);
    }
    m_room.roomState = kRoomLiving;
    openMicrophone(true);
    if (!answer.pushFlow.isEmpty() && !m_relayStarted)
        m_room.pushFlow = answer.pushFlow;
    if (m_stage != Stage::InRoom || !m_audioEntered) {
        // Out of the audio room (it closed, an entry is on its way or
        // failed): the 105, and the host's "直播中", wait until it is back
        // in it, which the wait tries on the timer.
        spdlog::info("【直播间】the live started while the host was out of its audio room");
        m_startUnannounced = true;
        return move(Event::LiveStarted);
    }
    startRelay();
    sendMessage(BLRoomMessageTypeLiveStarted);
    move(Event::LiveStarted);
    m_delegate.liveStarted();
}

// The host's microphone, now and on its next entries.
void BLLiveRoomFlow::openMicrophone(bool on)
{
    auto manager = m_client.multiLiveManager();
    if (!manager)
        return;
    manager->setMicOnEntry(on);
    if (m_audioEntered)
        manager->enableMic(on);
}

// --- Messages --------------------------------------------------------------

void BLLiveRoomFlow::sendEnterRoomMessage()
{
    sendMessage(BLRoomMessageTypeEnterRoom);
}

void BLLiveRoomFlow::sendText(const QString& text)
{
    sendMessage(BLRoomMessageTypeComment, QJsonValue(text));
}

void BLLiveRoomFlow::sendMessage(qint32 type, const std::optional<QJsonValue>& content)
{
    m_sender->send(type, content);
}

void BLLiveRoomFlow::sendRaw(const QByteArray& data)
{
    m_sender->sendRaw(data);
}

void BLLiveRoomFlow::receivedMessage(const QList<BMIMMessage>& messages)
{
    for (const BMIMMessage& message : messages) {
        if (m_stage == Stage::Closing)
            return;
        dealIMMessage(message);
    }
}

void BLLiveRoomFlow::dealIMMessage(const BMIMMessage& message)
{
    switch (message.type) {
    case BMIMMessage::Custom:
        return dealIMCustomMessage(message);
    case BMIMMessage::Text:
        return m_delegate.receivedTextMessage(message);
    case BMIMMessage::System:
        m_delegate.receivedSystemMessage(message);
        if (message.tips == BMIMMessage::TipsGroupDismissed)
            move(Event::Ended, QStringLiteral("dismissed"));
        return;
    default:
        return;
    }
}

void BLLiveRoomFlow::dealIMCustomMessage(const BMIMMessage& message)
{
    const BLRoomMessage::Verdict verdict = BLRoomMessage::check(message, m_room.anchorUid);
    if (!verdict.accepted)
        return m_delegate.droppedRoomMessage(message, verdict);
    m_delegate.receivedRoomMessage(message, verdict);
    switch (verdict.message.type) {
    case BLRoomMessageTypeEndRoom:
        return move(Event::Ended, QStringLiteral("103"));
    case BLRoomMessageTypeLiveStarted:
        if (isAnchor() || m_stage == Stage::Closing)
            return;
        // Told: on air. Whatever the stage, a listener out of the audio
        // room goes in; an entry on its way answers for itself.
        toldOnAir();
        return move(Event::LiveStarted);
    default:
        return;
    }
}

// --- Entering again, starting ------------------------------------------------

void BLLiveRoomFlow::enterAgain()
{
    // A second entry on top of one on its way would find the audio room
    // taken (1002); without the messaging link the chat group answers
    // "not signed in" after the audio room was entered.
    if (!canTryNow())
        return;
    move(Event::Activation);
}

void BLLiveRoomFlow::startLiveNow()
{
    if (m_stage == Stage::Closing || !isAnchor() || m_startingLive || m_room.roomState != kRoomNotStarted)
        return;
    m_room.startNow = true;
    // Still in the audio room after a refused start: only the start again.
    if (m_stage == Stage::InRoom && m_audioEntered)
        return timeToStartLive();
    if (m_stage == Stage::Entering)
        return; // the entry on its way starts the live once in
    m_stage = Stage::Entering;
    enterAudioRoom();
}

void BLLiveRoomFlow::pushRTMPStatus(quint64 state)
{
    m_delegate.pushRTMPStatus(state);
}

// --- The messaging link lost and back ---------------------------------------

void BLLiveRoomFlow::linkLost()
{
    m_linkDown = true;
    // The service forgets who was in the chat group; a join on its way
    // over the link that went is made again once it is back.
    m_chatJoined = false;
    m_rejoining = false;
}

void BLLiveRoomFlow::linkRestored()
{
    if (!std::exchange(m_linkDown, false))
        return; // once per return of the link
    // Nothing entered yet, or an entry on its way (it goes out on the link
    // that is back), or on the way out: nothing to enter again.
    if (!m_enteredAnything || m_stage == Stage::Closing || m_stage == Stage::SigningIn || m_stage == Stage::Entering)
        return;
    ++m_reentries;
    spdlog::info("【直播间】the messaging link is back; entering the room again");
    move(Event::LinkBack);
}

// The audio room survived (only the messaging link dropped): the chat group
// alone is joined again, as the role asks.
void BLLiveRoomFlow::rejoinChatGroup()
{
    if (m_rejoining || m_linkDown)
        return;
    m_rejoining = true;
    joinChatGroup([this](int code) {
        m_rejoining = false;
        if (m_stage == Stage::Closing)
            return;
        m_chatGroupCode = code;
        m_chatJoined = isJoined(code);
        if (!m_chatJoined)
            spdlog::warn("【直播间】joining the chat group again answered {}", code);
        QPointer<BLLiveRoomFlow> self(this);
        m_delegate.enterChatRoomComplete(code, false);
        if (self)
            move(chatGroupEvent(code, false));
    });
}

// The chat group alone, joined as the role asks (the host makes it); the
// answer runs on the main thread, and only while the flow exists.
void BLLiveRoomFlow::joinChatGroup(std::function<void(int code)> answered)
{
    QPointer<BLLiveRoomFlow> self(this);
    m_client.multiLiveManager()->enterChatRoom(chatRoomId(), isAnchor(), [self, answered](int code) {
        platform::dispatch::mainAsync([self, answered, code] {
            if (self)
                answered(code);
        });
    });
}

// --- A listener who does not hear its live ------------------------------------

bool BLLiveRoomFlow::isWaitingForHost() const
{
    using State = BLListenerWait::State;
    const State state = m_wait.state();
    return state == State::ForChatGroup || state == State::ForOnAirState || state == State::ForHost;
}

// The listener was told that the live is on air (105, or the service's
// answer): the one place a listener's live goes on air.
void BLLiveRoomFlow::toldOnAir()
{
    if (m_room.roomState != kRoomNotStarted)
        return;
    m_room.roomState = kRoomLiving;
    m_delegate.liveOnAir();
}

// The member is told once that the host is not there; the tries made again
// meanwhile say nothing.
void BLLiveRoomFlow::noteHostAbsent()
{
    if (!std::exchange(m_hostAbsentNoted, true))
        m_delegate.anchorAbsent();
}

// Nothing while an entry is on its way (a second would find the audio room
// taken), the messaging link is down, or once closing.
bool BLLiveRoomFlow::canTryNow() const
{
    return m_stage != Stage::Closing && m_stage != Stage::SigningIn && m_stage != Stage::Entering && !m_linkDown;
}

// A timed try of the wait it was made in.
void BLLiveRoomFlow::tryAgain(BLListenerWait::State)
{
    if (canTryNow())
        move(Event::TimePassed);
}

// The audio room (with the chat group) of a live on air, as a try of the
// flow's own.
void BLLiveRoomFlow::enterAudioRoomForHost()
{
    if (!canTryNow())
        return;
    m_stage = Stage::Entering;
    m_audioEntered = false;
    enterAudioRoom();
}

// The listener joined the chat group of a live it was not told is on air.
// The host may have gone on air, and said so, before the listener was
// there to hear it (a link that dropped, a join that landed after the
// 105), or the live may be over: the service's room tells. Once a join.
void BLLiveRoomFlow::lookUpOnAirState()
{
    const int lookUp = ++m_lookUps;
    ++m_lookUpsOnTheirWay;
    QPointer<BLLiveRoomFlow> self(this);
    m_endpoints.lookUpRoomState(m_room.roomID, [self, lookUp](std::optional<qint64> state) {
        if (self)
            self->onAirStateAnswered(lookUp, state);
    });
}

// An answer that the live is on air or over is taken whenever it comes:
// neither goes back. "Not started" and a failure speak only for the last
// look-up asked; an earlier one may be from before a gap.
void BLLiveRoomFlow::onAirStateAnswered(int lookUp, std::optional<qint64> state)
{
    --m_lookUpsOnTheirWay;
    if (m_stage == Stage::Closing)
        return;
    const bool latest = lookUp == m_lookUps;
    if (!state) {
        if (!latest)
            return;
        spdlog::warn("【直播间】the room's state was not answered; asking again later");
        return move(Event::LookUpFailed);
    }
    if (*state == kRoomLiving || *state == kRoomLivingAgain) {
        move(Event::LookUpOnAir);
        return toldOnAir();
    }
    if (isOver(*state))
        return move(Event::LookUpOver, QStringLiteral("state %1").arg(*state));
    if (latest)
        move(Event::LookUpNotStarted);
}

bool BLLiveRoomFlow::isOver(qint64 state)
{
    return state == kRoomCancelled || state == kRoomExpired || state == kRoomEnded || state == kRoomEndedAgain;
}

// In the audio room without the chat group (10010): the group alone. Its
// answer comes back as an entry's.
void BLLiveRoomFlow::joinChatGroupAgain()
{
    if (!canTryNow())
        return;
    m_stage = Stage::Entering;
    joinChatGroup([this](int code) {
        if (m_stage == Stage::Entering)
            enterRoomComplete(code);
    });
}

// The host makes its audio room before it joins its chat group, so its
// joining a live on air means it is there: a listener who is not hearing
// it enters. The host's joining says nothing of a live not on air.
void BLLiveRoomFlow::membersJoined(const QList<QString>& uids)
{
    if (isAnchor() || !uids.contains(m_room.anchorUid) || !m_enteredAnything)
        return;
    if (isOnAir() && !m_audioEntered)
        spdlog::info("【直播间】the host joined the chat group; entering again");
    move(Event::HostJoined);
}

// --- The one place a wait moves ---------------------------------------------

BLRoomTransitions::Member BLLiveRoomFlow::standing() const
{
    BLRoomTransitions::Member member;
    member.wait = m_wait.state();
    member.host = isAnchor();
    member.onAir = isOnAir();
    member.inAudioRoom = m_audioEntered;
    member.inChatGroup = m_chatJoined;
    member.userEntry = m_userEntry;
    member.startTapped = m_room.startNow;
    member.lookUpOnItsWay = m_lookUpsOnTheirWay > 0;
    return member;
}

void BLLiveRoomFlow::move(Event event, const QString& endedBy)
{
    if (m_stage == Stage::Closing)
        return;
    const BLRoomTransitions::Step step = BLRoomTransitions::next(standing(), event);
    if (event == Event::AudioEntered)
        m_wait.end();
    else
        m_wait.moveTo(step.wait);
    send(step.send, endedBy);
}

void BLLiveRoomFlow::send(BLRoomTransitions::Send what, const QString& endedBy)
{
    using Send = BLRoomTransitions::Send;
    switch (what) {
    case Send::Nothing:
        return;
    case Send::WholeEntry:
        if (!canTryNow())
            return;
        m_audioEntered = false;
        return enterLiveRoom();
    case Send::AudioRoom:
        return enterAudioRoomForHost();
    case Send::ChatGroup:
        // In the room after the link's return: the group again; after
        // 10010 the group alone ends the entry.
        if (m_stage == Stage::InRoom)
            return rejoinChatGroup();
        return joinChatGroupAgain();
    case Send::ChatGroupHostAway:
        m_stage = Stage::Entering;
        return enterChatOnly(true);
    case Send::LookUp:
        return lookUpOnAirState();
    case Send::End:
        return endRoom(endedBy.isEmpty() ? QStringLiteral("over") : endedBy);
    }
}
