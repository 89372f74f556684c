#include "realtime/BLLiveRoomFlow.h"

#include "platform/Dispatch.h"
#include "realtime/BLLiveRoomSender.h"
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
      m_sender(std::make_unique<BLLiveRoomSender>([&endpoints] { return endpoints.signedInUser(); },
                                                   [&client](const QByteArray& data) {
                                                       if (auto manager = client.imManager())
                                                           manager->sendCumtomMessage(data);
                                                   }))
{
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
    m_enteringFromChatGroup = false;
    if (m_room.roomState == kRoomNotStarted && !m_room.startNow)
        return enterChatOnly(false);
    enterAudioRoom();
}

void BLLiveRoomFlow::enterChatOnly(bool hostAbsent)
{
    m_enteredAnything = true;
    joinChatGroup([this, hostAbsent](int code) {
        if (m_stage != Stage::Entering)
            return;
        const bool groupWasMissing = m_chatGroupCode == sdk::im::code::kGroupNotFound;
        m_chatGroupCode = code;
        m_stage = isJoined(code) ? Stage::ChatOnly : Stage::Idle;
        // After the host was found absent the entered message waits for
        // the audio room entry.
        if (code == 0 && !hostAbsent && !isAnchor() && !m_hasSendEnterRoomMsg) {
            sendEnterRoomMessage();
            m_hasSendEnterRoomMsg = true;
        }
        // The owner may close the flow, or let it go, on the answer.
        QPointer<BLLiveRoomFlow> self(this);
        m_delegate.enterChatRoomComplete(code, hostAbsent);
        if (!self || isAnchor() || m_stage == Stage::Closing)
            return;
        if (code == sdk::im::code::kGroupNotFound)
            waitForHostsChatGroup();
        else if (isJoined(code) && groupWasMissing)
            enterAudioRoomFromChatGroup();
    });
}

void BLLiveRoomFlow::enterAudioRoom(bool fromChatGroup)
{
    m_enteredAnything = true;
    m_enteringFromChatGroup = fromChatGroup;
    m_startHeardWhileEntering = false;
    auto manager = m_client.multiLiveManager();
    const auto shortId = quint32(m_room.shortRoomID);
    if (isAnchor())
        manager->createRoom(shortId, chatRoomId());
    else
        manager->enterRoom(shortId, chatRoomId());
}

void BLLiveRoomFlow::enterRoomComplete(int code)
{
    if (m_stage != Stage::Entering && m_stage != Stage::ChatOnly)
        return;
    const bool fromChatGroup = std::exchange(m_enteringFromChatGroup, false);
    if (isJoined(code)) {
        // The audio room was entered; the code is the chat group's.
        m_chatGroupCode = code;
        return enterRoomSucceed();
    }
    if (fromChatGroup && code == sdk::audio::code::kHostAbsent) {
        if (std::exchange(m_startHeardWhileEntering, false)) {
            m_stage = Stage::Entering;
            return enterAudioRoom();
        }
        // The host is not on air yet: the listener stays in the chat
        // group, where its start or its return reaches it now.
        spdlog::info("【直播间】the host is not on air yet; waiting in the chat group");
        m_stage = Stage::ChatOnly;
        return;
    }
    // A host is never told that the host is away: 10003 on the host's own
    // entry is a failed entry like any other (the failure toast, no chat-only
    // wait for a 105 that only the host could send).
    if (code == sdk::audio::code::kHostAbsent && !isAnchor()) {
        // Chat only, until the live starts (105) or the host is back.
        spdlog::warn("【直播间】the host is not in the audio room yet");
        m_stage = Stage::Entering;
        noteHostAbsent();
        return enterChatOnly(true);
    }
    if (code == sdk::im::code::kGroupNotFound && !isAnchor()) {
        // The host's audio room let us in, but the host has not made its
        // chat group yet: only the group is joined later.
        spdlog::warn("【直播间】the host's chat group is not there yet");
        m_chatGroupCode = code;
        m_audioEntered = true;
        m_stage = Stage::Idle;
        noteHostAbsent();
        return scheduleLaterEntry();
    }
    m_stage = Stage::Idle;
    m_delegate.enterRoomFailed(code);
}

void BLLiveRoomFlow::enterRoomSucceed()
{
    m_stage = Stage::InRoom;
    m_audioEntered = true;
    m_waitingForHost = false;
    m_laterEntries = 0;
    m_laterEntry.cancel();
    // A listener in the host's audio room hears a live on air, whether or
    // not its start (105) reached it: an entry made again enters the audio
    // room too.
    if (!isAnchor() && m_room.roomState == kRoomNotStarted)
        m_room.roomState = kRoomLiving;
    startRelay();
    if (m_room.roomState == kRoomNotStarted && isAnchor() && m_room.startNow)
        timeToStartLive();
    m_endpoints.enterLive(m_room.roomID);
    if (!isAnchor() && !m_hasSendEnterRoomMsg)
        sendEnterRoomMessage();
    m_delegate.enterRoomSucceed();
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
        if (!self || self->m_stage != Stage::InRoom)
            return;
        self->startAnswered(answer);
    });
}

// A refused start did not happen: the host stays in the audio room in a
// live that has not started, and starts again from there (startLiveNow).
void BLLiveRoomFlow::startAnswered(const BLLiveRoomEndpoints::StartAnswer& answer)
{
    m_startingLive = false;
    if (!answer.success) {
        m_room.startNow = false;
        return m_delegate.startLiveFailed(answer.message);
    }
    m_room.roomState = kRoomLiving;
    if (!answer.pushFlow.isEmpty() && !m_relayStarted)
        m_room.pushFlow = answer.pushFlow;
    startRelay();
    sendMessage(BLRoomMessageTypeLiveStarted);
    m_delegate.liveStarted();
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
            endRoom(QStringLiteral("dismissed"));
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
        return endRoom(QStringLiteral("103"));
    case BLRoomMessageTypeLiveStarted:
        if (isAnchor() || m_audioEntered)
            return;
        if (m_stage == Stage::ChatOnly) {
            m_room.roomState = kRoomLiving;
            m_stage = Stage::Entering;
            enterAudioRoom();
        } else if (m_stage == Stage::Entering && m_enteringFromChatGroup) {
            // The try from the chat group may have reached the audio
            // service before the host did: its 10003 enters once more.
            m_room.roomState = kRoomLiving;
            m_startHeardWhileEntering = true;
        }
        return;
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
    if (m_stage == Stage::Closing || m_stage == Stage::SigningIn || m_stage == Stage::Entering || m_linkDown)
        return;
    m_audioEntered = false;
    enterLiveRoom();
}

void BLLiveRoomFlow::startLiveNow()
{
    if (m_stage == Stage::Closing || !isAnchor() || m_startingLive || m_room.roomState != kRoomNotStarted)
        return;
    m_room.startNow = true;
    // Still in the audio room after a refused start: only the start again.
    if (m_stage == Stage::InRoom && m_audioEntered)
        return timeToStartLive();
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
    if (m_audioEntered)
        return rejoinChatGroup();
    enterLiveRoom();
}

// The audio room survived (only the messaging link dropped): the chat group
// alone is joined again, as the role asks.
void BLLiveRoomFlow::rejoinChatGroup()
{
    joinChatGroup([this](int code) {
        if (m_stage == Stage::Closing)
            return;
        m_chatGroupCode = code;
        if (!isJoined(code))
            spdlog::warn("【直播间】joining the chat group again answered {}", code);
        m_delegate.enterChatRoomComplete(code, false);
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

// --- A listener before its host ------------------------------------------------

bool BLLiveRoomFlow::isOnAir() const
{
    return m_room.roomState != kRoomNotStarted || m_room.startNow;
}

// The member is told once that the host is not there; the entries made
// again meanwhile say nothing.
void BLLiveRoomFlow::noteHostAbsent()
{
    if (!std::exchange(m_waitingForHost, true))
        m_delegate.anchorAbsent();
}

// The host has not made its chat group yet (10010): a listener who found
// the host away was told so already, and a scheduled live's card says that
// it has not started; the listener waits either way.
void BLLiveRoomFlow::waitForHostsChatGroup()
{
    m_waitingForHost = true;
    scheduleLaterEntry();
}

// kLaterEntryInterval for the quick entries, then twice the last wait,
// never more than kLongestLaterEntryInterval.
std::chrono::milliseconds BLLiveRoomFlow::laterEntryDelay() const
{
    const int slowEntries = m_laterEntries - kQuickLaterEntries;
    if (slowEntries < 0)
        return kLaterEntryInterval;
    const int doublings = std::min(slowEntries + 1, 8);
    return std::min(kLaterEntryInterval * (1 << doublings), kLongestLaterEntryInterval);
}

// Without the host's chat group nothing would tell the listener that the
// host came: it tries again on a timer until it hears the host or the flow
// closes. Scheduling again replaces a pending try.
void BLLiveRoomFlow::scheduleLaterEntry()
{
    if (m_stage == Stage::Closing || (m_stage == Stage::InRoom && m_audioEntered))
        return;
    if (m_laterEntries == kQuickLaterEntries)
        spdlog::info("【直播间】the host's rooms did not come after {} entries; trying less often", m_laterEntries);
    m_laterEntry.schedule(laterEntryDelay(), [this] {
        ++m_laterEntries;
        enterForHost();
        scheduleLaterEntry();
    });
}

// In the audio room but not the chat group (10010): the group alone;
// otherwise the whole entry. Its answer comes back as any entry's. Nothing
// while an entry is on its way or the messaging link is down.
void BLLiveRoomFlow::enterForHost()
{
    if (m_stage == Stage::Closing || m_stage == Stage::SigningIn || m_stage == Stage::Entering || m_linkDown)
        return;
    if (m_stage == Stage::InRoom && m_audioEntered)
        return;
    if (!m_audioEntered)
        return enterLiveRoom();
    m_stage = Stage::Entering;
    m_enteringFromChatGroup = false;
    joinChatGroup([this](int code) {
        if (m_stage == Stage::Entering)
            enterRoomComplete(code);
    });
}

// The listener joined the chat group that was missing so far. The host
// may have gone on air, and said so, meanwhile: one entry of the audio
// room tells. From now on the group announces the host, so the timer
// stops.
void BLLiveRoomFlow::enterAudioRoomFromChatGroup()
{
    m_laterEntry.cancel();
    if (m_stage != Stage::ChatOnly || m_linkDown)
        return;
    m_stage = Stage::Entering;
    enterAudioRoom(true);
}

// The host makes its audio room before it joins its chat group, so its
// joining means it is on air: a listener who is not hearing it enters.
void BLLiveRoomFlow::membersJoined(const QList<QString>& uids)
{
    if (isAnchor() || !uids.contains(m_room.anchorUid) || !m_enteredAnything || !isOnAir())
        return;
    if (m_stage == Stage::InRoom && m_audioEntered)
        return;
    spdlog::info("【直播间】the host joined the chat group; entering again");
    enterForHost();
}
