/*
 * Implements the audio-room manager. Entering happens in two steps: the manager enters an audio
 * room through the audio context, and once the context answers it creates or joins the chat group
 * through the IM manager. Outcomes go to delegates on the main thread. Each audio room entry gets
 * an Entry with a rising serial, and answers from entries that are no longer current, or whose
 * context was detached, are dropped. deliver likewise drops delayed results whose serial is no
 * longer current. Exits are queued and run after kExitDelay, or at once when a new entry begins or
 * the context is detached. Microphone and speaker switches retry on a timer, and a per-device
 * generation cancels stale retries. Shared state is guarded by m_mutex, and deferred work checks
 * m_lifetime.
 */
#include "realtime/BMMultiLiveManagerImp.h"

#include "platform/AudioSession.h"

#include "realtime/BMRealtimeCodes.h"

#include "platform/Dispatch.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace audio = sdk::audio;
namespace im = sdk::im;

namespace {
// Audio categories sent in EnterRoomParam: the first for hosts, the second for every other role.
constexpr int kHostAudioCategory = 1;
constexpr int kListenerAudioCategory = 2;
} // namespace

// The room delegate of one audio room entry. The context may call it as
// long as the context lives, which can be longer than the manager: a
// manager that goes first cuts the entry loose, and the entry is kept until
// its context is gone.
class BMMultiLiveManagerImp::Entry final : public audio::RoomDelegate {
public:
    // validUntilSerial starts at the entry's own serial, so a new entry is the latest until
    // another entry takes a serial.
    Entry(BMMultiLiveManagerImp& manager, quint64 serial, std::weak_ptr<audio::AVContext> context)
        : serial(serial), validUntilSerial(serial), context(std::move(context)), m_manager(&manager)
    {
    }

    void onEnterRoomComplete(int result) override
    {
        // Each callback holds the entry's mutex for the whole call, so cutLoose cannot clear
        // m_manager while the manager is being called into.
        std::lock_guard lock(m_callMutex);
        if (m_manager)
            m_manager->onEnterRoomResult(*this, result);
    }
    void onExitRoomComplete(int result) override
    {
        std::lock_guard lock(m_callMutex);
        if (m_manager)
            m_manager->onExitRoomResult(*this, result);
    }
    void onEndpointsUpdateInfo(int eventId, const QList<audio::Endpoint>& endpoints) override
    {
        std::lock_guard lock(m_callMutex);
        if (m_manager)
            m_manager->onEndpoints(*this, eventId, endpoints);
    }

    // Waits for a call in progress; later calls do nothing.
    void cutLoose()
    {
        std::lock_guard lock(m_callMutex);
        m_manager = nullptr;
    }

    const quint64 serial;
    // The newest entry serial under which this entry still counts: a
    // chat-group-only entry made while this one is current leaves it
    // current; any other entry overtakes it.
    quint64 validUntilSerial;
    // Weak, so an entry never keeps its context alive; an expired context means no more calls can
    // come.
    const std::weak_ptr<audio::AVContext> context;
    // False once its context was detached: nothing it hears counts.
    bool active = true;

private:
    std::mutex m_callMutex;
    // Raw pointer, cleared by cutLoose before the manager is destroyed.
    BMMultiLiveManagerImp* m_manager;
};

namespace {

// Entries whose manager went before their context did.
template <typename EntryPtr>
void keepUntilContextGoes(std::vector<EntryPtr>&& entries)
{
    // Function-local statics shared by every manager. Each call first frees kept entries whose
    // context has gone, then keeps only the new entries whose context still lives; the rest are
    // freed when the vector passed in is destroyed.
    static std::mutex mutex;
    static std::vector<EntryPtr> kept;
    std::lock_guard lock(mutex);
    std::erase_if(kept, [](const EntryPtr& entry) { return entry->context.expired(); });
    for (auto& entry : entries)
        if (!entry->context.expired())
            kept.push_back(std::move(entry));
}

} // namespace

BMMultiLiveManagerImp::BMMultiLiveManagerImp()
{
    // The relay may report from any thread; fanOut carries the state to the main thread. The
    // destructor clears this handler.
    m_relay.setPushStatusHandler([this](quint64 state) {
        fanOut([state](BMMultiLiveManagerDelegate& delegate) { delegate.pushRTMPStatus(state); });
    });
    // Holding the token as a member keeps the registration for the manager's lifetime.
    m_backgroundObserver = platform::ObserverToken(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromUtf8(kDidEnterBackgroundNotification), [this](const platform::Notification&) {
            applicationDidEnterBackground();
        }));
}

// Outside any audio room the session need not stay ready to record.
void BMMultiLiveManagerImp::applicationDidEnterBackground()
{
    {
        std::lock_guard lock(m_mutex);
        // Inside a room the audio session is left as it is.
        if (m_currentRoomId != 0)
            return;
    }
    auto& session = platform::AudioSession::sharedInstance();
    // Only a PlayAndRecord session is deactivated; any other category is untouched.
    if (session.category() == platform::AudioSession::Category::PlayAndRecord)
        session.setActive(false);
}

BMMultiLiveManagerImp::~BMMultiLiveManagerImp()
{
    std::vector<std::unique_ptr<Entry>> entries;
    {
        std::lock_guard lock(m_mutex);
        // Stops the IM client's group events from reaching this object, then detaches from the
        // context, which leaves its room if an entry is current.
        listenTo(m_imManager.lock(), false);
        if (auto context = m_avContext.lock())
            detachFrom(context);
        m_relay.setPushStatusHandler(nullptr);
        // Entries are moved out under the lock, then cut loose and either freed or kept outside
        // it.
        entries = std::move(m_entries);
    }
    // Not under the manager's lock: a call in progress holds its entry's
    // lock and may be waiting for the manager's.
    for (auto& entry : entries)
        entry->cutLoose();
    if (!entries.empty())
        keepUntilContextGoes(std::move(entries));
}

// Any role other than Host or Listener, SpeakingMember included, maps to "VideoMember".
QString BMMultiLiveManagerImp::controlRoleFor(qint32 role)
{
    switch (role) {
    case Host:
        return QStringLiteral("Host");
    case Listener:
        return QStringLiteral("NormalMember");
    default:
        return QStringLiteral("VideoMember");
    }
}

// Host gets every bit set; roles outside the three known ones get none.
quint64 BMMultiLiveManagerImp::authBitsFor(qint32 role)
{
    switch (role) {
    case Host:
        return ~quint64(0);
    case Listener:
        return 0xA;
    case SpeakingMember:
        return 0xE;
    default:
        return 0;
    }
}

QString BMMultiLiveManagerImp::roomControlRole() const
{
    return controlRoleFor(roomRole());
}

quint64 BMMultiLiveManagerImp::roomAuthBitMap() const
{
    return authBitsFor(roomRole());
}

void BMMultiLiveManagerImp::createRoom(quint32 roomId, const QString& chatRoom)
{
    std::lock_guard lock(m_mutex);
    auto context = m_avContext.lock();
    if (!context)
        return;
    m_currentChatRoomId = chatRoom;
    flushPendingExits();
    // Checked after flushPendingExits, so it sees the context's room id once any waiting exit has
    // been requested. A non-zero id skips the entry and no enterRoomComplete is sent, though
    // m_currentChatRoomId was already set.
    if (context->currentRoomId() != 0) {
        spdlog::info("【房间】host entry of {} skipped: the audio context is in room {}", roomId,
                     context->currentRoomId());
        return;
    }
    enterAudioRoom(Host, roomId, chatRoom);
}

void BMMultiLiveManagerImp::enterRoom(quint32 roomId, const QString& chatRoom)
{
    std::lock_guard lock(m_mutex);
    if (m_avContext.expired())
        return;
    // Waiting exits run before the new request, so the old room is left first; unlike createRoom,
    // a listener's entry does not check the context's current room.
    flushPendingExits();
    enterAudioRoom(Listener, roomId, chatRoom);
}

void BMMultiLiveManagerImp::enterAudioRoom(Role role, quint32 roomId, const QString& chatRoom)
{
    auto context = m_avContext.lock();
    // State and m_currentEntry must be set before context->enterRoom, because onEnterRoomResult
    // drops any answer that is not from the current entry.
    m_roomRole = role;
    m_currentChatRoomId = chatRoom;
    m_currentRoomId = roomId;
    // The pre-increment makes every earlier entry stop being the latest for isLatest; m_entries
    // owns the new entry and the context gets it as room delegate.
    m_entries.push_back(std::make_unique<Entry>(*this, ++m_entrySerial, context));
    m_currentEntry = m_entries.back().get();

    audio::EnterRoomParam param;
    param.roomType = 0;
    param.roomId = roomId;
    param.audioCategory = role == Host ? kHostAudioCategory : kListenerAudioCategory;
    param.controlRole = controlRoleFor(role);
    param.authBits = authBitsFor(role);
    param.createRoom = role == Host;
    param.videoRecvMode = 0;
    spdlog::info("【房间】entering audio room {} as {}", roomId, param.controlRole.toStdString());
    const int sent = context->enterRoom(m_currentEntry, param);
    if (sent != audio::code::kOk) {
        // No answer follows a request that never went out.
        spdlog::warn("【房间】audio room entry not sent, code={}", sent);
        // The serial makes the failure reach delegates only if this entry is still current when
        // the main thread runs it.
        fanOut([sent](BMMultiLiveManagerDelegate& delegate) { delegate.enterRoomComplete(sent); },
               m_currentEntry->serial);
    }
}

void BMMultiLiveManagerImp::enterChatRoom(const QString& chatRoom, bool isHost, std::function<void(int)> result)
{
    std::shared_ptr<BMIMManagerImp> imManager;
    {
        std::lock_guard lock(m_mutex);
        m_currentChatRoomId = chatRoom;
        flushPendingExits();
        // The serial rises and the current entry is carried along with it, so its exit answer
        // still counts. Example: current entry at 3, serial becomes 4 and so does its
        // validUntilSerial, while an older entry at 2 stays overtaken.
        ++m_entrySerial;
        if (m_currentEntry)
            m_currentEntry->validUntilSerial = m_entrySerial;
        imManager = m_imManager.lock();
    }
    // Without an IM manager the result gets bmcode::kNoIMClient at once, on the caller's thread.
    if (!imManager) {
        if (result)
            result(bmcode::kNoIMClient);
        return;
    }
    if (isHost)
        imManager->createRoom(chatRoom, std::move(result));
    else
        imManager->enterRoom(chatRoom, std::move(result));
}

void BMMultiLiveManagerImp::onEnterRoomResult(Entry& entry, int code)
{
    std::lock_guard lock(m_mutex);
    auto context = m_avContext.lock();
    // Answers after a detach, or with the context gone, are dropped without reaching delegates or
    // starting metering.
    if (!entry.active || !context)
        return;
    if (&entry != m_currentEntry) {
        spdlog::info("【房间】audio room entry answer {} of an entry already left; ignored", code);
        return;
    }
    spdlog::info("【房间】audio room entry answered {}", code);
    if (code != audio::code::kOk) {
        fanOut([code](BMMultiLiveManagerDelegate& delegate) { delegate.enterRoomComplete(code); }, entry.serial);
    } else {
        // On success the microphone follows m_micOnEntry before the chat group is entered.
        enableMic(m_micOnEntry);
        auto imManager = m_imManager.lock();
        const quint64 serial = entry.serial;
        std::weak_ptr<char> alive = m_lifetime;
        // The IM answer comes on the client's thread; it is moved to the main thread and delivered
        // with this entry's serial, so it is dropped if the room was left or entered again
        // meanwhile.
        auto answered = [this, alive, serial](int imCode) {
            platform::dispatch::mainAsync([this, alive, serial, imCode] {
                if (!alive.expired())
                    deliver([imCode](BMMultiLiveManagerDelegate& delegate) { delegate.enterRoomComplete(imCode); },
                            serial);
            });
        };
        if (!imManager)
            answered(bmcode::kNoIMClient);
        else if (m_roomRole == Host)
            imManager->createRoom(m_currentChatRoomId, answered);
        else
            imManager->enterRoom(m_currentChatRoomId, answered);
    }
    // Metering runs for failed entries as well: the listener may stay in
    // the chat group and the screen keeps reading levels.
    m_relay.startCalaVoiceDB(context->audioCtrl());
}

void BMMultiLiveManagerImp::onExitRoomResult(Entry& entry, int code)
{
    std::lock_guard lock(m_mutex);
    // Exit answers are checked with isLatest rather than m_currentEntry, because beginExit has
    // already cleared m_currentEntry by the time they come.
    if (!entry.active)
        return;
    if (!isLatest(entry)) {
        // Its room was left before a newer entry began; the answer must not
        // touch what that entry joined, nor reach its screen.
        spdlog::info("【房间】audio room exit answer {} of an overtaken entry; ignored", code);
        return;
    }
    spdlog::info("【房间】audio room exit answered {}", code);
    // m_keepChatGroupOnAudioExit holds the flag of the latest beginExit; the chat group is left
    // only after a successful audio exit. exitRoomComplete goes out without a serial, so deliver
    // passes it on with no entry current.
    if (code == audio::code::kOk && !m_keepChatGroupOnAudioExit) {
        if (auto imManager = m_imManager.lock())
            imManager->exitRoom();
    }
    fanOut([code](BMMultiLiveManagerDelegate& delegate) { delegate.exitRoomComplete(code); });
}

void BMMultiLiveManagerImp::onEndpoints(Entry& entry, int eventId, const QList<audio::Endpoint>& endpoints)
{
    // Only audio start and stop events pass; chat group member events come in through
    // onMemberUpdate instead.
    if (eventId != bmendpoint::kHasAudio && eventId != bmendpoint::kNoAudio)
        return;
    std::lock_guard lock(m_mutex);
    if (!entry.active || &entry != m_currentEntry)
        return;
    BMEndpointList list;
    list.endpoints = endpoints;
    fanOut([eventId, list](BMMultiLiveManagerDelegate& delegate) { delegate.endpointsUpdateInfo(eventId, list); },
           entry.serial);
}

// Called by the IM client on its thread. Join and quit tips become events 1 and 2, other tip types
// are ignored, and the group argument is not checked. No serial is passed, so delivery does not
// depend on a current entry.
void BMMultiLiveManagerImp::onMemberUpdate(const QString&, int tipType, const QList<im::MemberInfo>& members)
{
    qint32 eventId;
    if (tipType == im::membertip::kJoin)
        eventId = bmendpoint::kMembersJoined;
    else if (tipType == im::membertip::kQuit)
        eventId = bmendpoint::kMembersLeft;
    else
        return;
    BMEndpointList list;
    list.members = members;
    fanOut([eventId, list](BMMultiLiveManagerDelegate& delegate) { delegate.endpointsUpdateInfo(eventId, list); });
}

bool BMMultiLiveManagerImp::isLatest(const Entry& entry) const
{
    // Equal to the global serial means no other entry has begun since this one, chat-group-only
    // entries that carried it along aside.
    return entry.validUntilSerial == m_entrySerial;
}

void BMMultiLiveManagerImp::exitRoom()
{
    std::lock_guard lock(m_mutex);
    beginExit(false);
}

void BMMultiLiveManagerImp::exitAudioRoomKeepingChatGroup()
{
    std::lock_guard lock(m_mutex);
    beginExit(true);
}

void BMMultiLiveManagerImp::beginExit(bool keepChatGroup)
{
    // Each exit gets its own id and is queued. After kExitDelay, runPendingExit carries it out,
    // unless a new entry or a detach has flushed it first.
    const quint64 exitId = ++m_lastExitId;
    m_pendingExits.push_back(exitId);
    m_keepChatGroupOnAudioExit = keepChatGroup;
    if (keepChatGroup)
        m_chatGroupKeptExits.push_back(exitId);
    std::weak_ptr<char> alive = m_lifetime;
    platform::dispatch::mainAfter(kExitDelay, [this, alive, exitId] {
        if (!alive.expired())
            runPendingExit(exitId);
    });

    // Room state is cleared now, so currentRoomId() reads 0 and the old entry's later answers fail
    // the m_currentEntry checks, while the actual leaving waits.
    m_relay.stopPushStream();
    auto context = m_avContext.lock();
    m_relay.stopCalaVoiceDB(context ? context->audioCtrl() : nullptr);
    m_isRecording = false;
    m_currentRoomId = 0;
    m_currentChatRoomId = QString();
    m_currentEntry = nullptr;
    // Bumping each generation cancels any scheduled switch retry.
    for (SwitchState* state : {&m_mic, &m_speaker}) {
        state->retryCount = 0;
        ++state->generation;
    }
}

void BMMultiLiveManagerImp::leaveAtOnce()
{
    std::lock_guard lock(m_mutex);
    auto imManager = m_imManager.lock();
    // Only consulted when no audio entry is current and no exit is waiting.
    const bool inChatGroup = imManager && !imManager->groupId().isEmpty();
    // A waiting exit means the room is being left already: an entry made
    // after it would have carried it out.
    if (m_pendingExits.empty()) {
        if (m_currentEntry || m_currentRoomId != 0)
            exitRoom();
        else if (inChatGroup)
            imManager->exitRoom(); // the audio room is left already: only the group remains
    }
    // Every waiting exit, including one exitRoom just began, is carried out now instead of after
    // the delay.
    flushPendingExits();
}

void BMMultiLiveManagerImp::runPendingExit(quint64 exitId)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find(m_pendingExits.begin(), m_pendingExits.end(), exitId);
    if (it == m_pendingExits.end())
        return; // carried out early, when a newer entry began
    m_pendingExits.erase(it);
    // An exit begun by exitAudioRoomKeepingChatGroup leaves only the audio room; its id leaves the
    // kept list either way.
    const bool keepChatGroup = takeChatGroupKept(exitId);
    leaveNow(m_avContext.lock(), keepChatGroup ? nullptr : m_imManager.lock());
}

bool BMMultiLiveManagerImp::takeChatGroupKept(quint64 exitId)
{
    auto it = std::find(m_chatGroupKeptExits.begin(), m_chatGroupKeptExits.end(), exitId);
    if (it == m_chatGroupKeptExits.end())
        return false;
    m_chatGroupKeptExits.erase(it);
    return true;
}

void BMMultiLiveManagerImp::flushPendingExits()
{
    if (m_pendingExits.empty())
        return;
    // The queue is emptied first, so timers still pending find their ids gone and do nothing. Each
    // waiting exit calls context->exitRoom once, so two waiting exits call it twice.
    const auto pending = std::exchange(m_pendingExits, {});
    auto context = m_avContext.lock();
    auto imManager = m_imManager.lock();
    for (const quint64 exitId : pending)
        leaveNow(context, takeChatGroupKept(exitId) ? nullptr : imManager);
}

void BMMultiLiveManagerImp::leaveNow(const std::shared_ptr<audio::AVContext>& context,
                                     const std::shared_ptr<BMIMManagerImp>& imManager)
{
    // Either side may be null; a null IM manager means the chat group is kept.
    if (context)
        context->exitRoom();
    if (imManager)
        imManager->exitRoom();
}

void BMMultiLiveManagerImp::enableMic(bool on)
{
    // A screen's switch starts a new generation, which cancels any retry of an earlier switch.
    switchFreshly(Device::Mic, on);
}

void BMMultiLiveManagerImp::setMicOnEntry(bool on)
{
    std::lock_guard lock(m_mutex);
    m_micOnEntry = on;
}

void BMMultiLiveManagerImp::enableSpeaker(bool on)
{
    switchFreshly(Device::Speaker, on);
}

void BMMultiLiveManagerImp::switchFreshly(Device device, bool on)
{
    quint64 generation;
    {
        std::lock_guard lock(m_mutex);
        SwitchState& state = switchState(device);
        state.retryCount = 0;
        // The generation is taken under the lock and the attempt made after it.
        generation = ++state.generation;
    }
    attemptSwitch(device, on, generation);
}

// Retries under the current generation without resetting the count, so it continues a switch
// already under way instead of starting one.
bool BMMultiLiveManagerImp::asynEnableMic(bool on)
{
    std::lock_guard lock(m_mutex);
    return attemptSwitch(Device::Mic, on, m_mic.generation);
}

bool BMMultiLiveManagerImp::asynEnableSpeaker(bool on)
{
    std::lock_guard lock(m_mutex);
    return attemptSwitch(Device::Speaker, on, m_speaker.generation);
}

bool BMMultiLiveManagerImp::attemptSwitch(Device device, bool on, quint64 generation)
{
    std::lock_guard lock(m_mutex);
    SwitchState& state = switchState(device);
    if (generation != state.generation)
        return false; // a newer switch or an exit took over
    auto context = m_avContext.lock();
    audio::AudioCtrl* control = context ? context->audioCtrl() : nullptr;
    const bool ok = control && (device == Device::Mic ? control->enableMic(on) : control->enableSpeaker(on));
    // Example with kMaxSwitchRetries = 2: the first and second failures schedule retries, leaving
    // retryCount at 1 and then 2; the third failure gives up, logs 3 attempts and resets the
    // count.
    if (ok || state.retryCount >= kMaxSwitchRetries) {
        if (!ok)
            spdlog::warn("【房间】{} switch failed {} times; giving up", device == Device::Mic ? "microphone" : "speaker",
                         kMaxSwitchRetries + 1);
        state.retryCount = 0;
        return ok;
    }
    ++state.retryCount;
    std::weak_ptr<char> alive = m_lifetime;
    platform::dispatch::mainAfter(kSwitchRetryInterval, [this, alive, device, on, generation] {
        if (!alive.expired())
            attemptSwitch(device, on, generation);
    });
    // Returns false while a retry is scheduled; the retry's own result reaches no caller.
    return ok;
}

void BMMultiLiveManagerImp::pauseAudio()
{
    std::lock_guard lock(m_mutex);
    if (auto context = m_avContext.lock())
        if (auto* control = context->audioCtrl())
            control->pauseAudio();
}

void BMMultiLiveManagerImp::resumeAudio()
{
    std::lock_guard lock(m_mutex);
    if (auto context = m_avContext.lock())
        if (auto* control = context->audioCtrl())
            control->resumeAudio();
}

void BMMultiLiveManagerImp::changeListenerRole(bool speaking)
{
    std::lock_guard lock(m_mutex);
    // A host keeps its role; only listeners move between Listener and SpeakingMember.
    if (m_roomRole == Host)
        return;
    m_roomRole = speaking ? SpeakingMember : Listener;
    auto context = m_avContext.lock();
    // Outside a room only the stored role changes, and the next entry replaces it with its own
    // role.
    if (!context || context->currentRoomId() == 0)
        return;
    if (auto* room = context->room())
        room->changeAuthority(authBitsFor(m_roomRole), QByteArray(), m_currentEntry);
}

bool BMMultiLiveManagerImp::startPushStream(const QString& pushAddress)
{
    std::lock_guard lock(m_mutex);
    return m_relay.startPushStream(pushAddress);
}

void BMMultiLiveManagerImp::stopPushStream()
{
    std::lock_guard lock(m_mutex);
    m_relay.stopPushStream();
}

// Level reads go to the relay without taking the manager's lock.
double BMMultiLiveManagerImp::micDB()
{
    return m_relay.micDB();
}

double BMMultiLiveManagerImp::speakerDB()
{
    return m_relay.speakerDB();
}

void BMMultiLiveManagerImp::addDelegate(const std::shared_ptr<BMMultiLiveManagerDelegate>& delegate)
{
    m_liveDelegateArray.add(delegate);
}

void BMMultiLiveManagerImp::removeDelegate(const BMMultiLiveManagerDelegate* delegate)
{
    m_liveDelegateArray.remove(delegate);
}

void BMMultiLiveManagerImp::setAvContext(const std::shared_ptr<audio::AVContext>& context)
{
    std::lock_guard lock(m_mutex);
    auto current = m_avContext.lock();
    // Switching to another context detaches the old one first, leaving its room and making its
    // entries inactive; setting the same context only prunes.
    if (current != context) {
        if (current)
            detachFrom(current);
        m_avContext = context;
    }
    // Entries of contexts that are gone can never be called again.
    std::erase_if(m_entries, [](const std::unique_ptr<Entry>& entry) {
        return !entry->active && entry->context.expired();
    });
}

void BMMultiLiveManagerImp::detachFrom(const std::shared_ptr<audio::AVContext>& context)
{
    flushPendingExits();
    // The context is asked to exit only if an entry is current and the context reports a room.
    if (m_currentEntry && context->currentRoomId() != 0)
        context->exitRoom();
    m_relay.stopPushStream();
    m_relay.stopCalaVoiceDB(context->audioCtrl());
    for (auto& entry : m_entries)
        if (entry->context.expired() || entry->context.lock() == context)
            entry->active = false;
    m_currentEntry = nullptr;
    m_currentRoomId = 0;
    m_currentChatRoomId = QString();
    for (SwitchState* state : {&m_mic, &m_speaker}) {
        state->retryCount = 0;
        ++state->generation;
    }
}

void BMMultiLiveManagerImp::setImManager(const std::shared_ptr<BMIMManagerImp>& imManager)
{
    std::lock_guard lock(m_mutex);
    auto current = m_imManager.lock();
    if (current == imManager)
        return;
    // Moves the group event and member listener registrations from the old IM manager's client to
    // the new one; listenTo skips a null manager on either side.
    listenTo(current, false);
    m_imManager = imManager;
    listenTo(imManager, true);
}

void BMMultiLiveManagerImp::listenTo(const std::shared_ptr<BMIMManagerImp>& imManager, bool listen)
{
    if (!imManager)
        return;
    // Passing nullptr removes this manager as listener, as the destructor and setImManager need.
    imManager->client().setGroupEventListener(listen ? this : nullptr);
    imManager->client().setGroupMemberListener(listen ? this : nullptr);
}

void BMMultiLiveManagerImp::fanOut(std::function<void(BMMultiLiveManagerDelegate&)> call, quint64 currentEntrySerial)
{
    std::weak_ptr<char> alive = m_lifetime;
    // The serial is checked when the main thread runs the call, not now.
    platform::dispatch::mainAsync([this, alive, currentEntrySerial, call = std::move(call)] {
        if (!alive.expired())
            deliver(call, currentEntrySerial);
    });
}

void BMMultiLiveManagerImp::deliver(const std::function<void(BMMultiLiveManagerDelegate&)>& call,
                                    quint64 currentEntrySerial)
{
    // Serial 0 marks events that belong to no entry (exit answers, member updates, relay status);
    // they are always delivered.
    if (currentEntrySerial != 0) {
        std::lock_guard lock(m_mutex);
        if (!m_currentEntry || m_currentEntry->serial != currentEntrySerial) {
            spdlog::info("【房间】an answer of an entry already left is not passed on");
            return;
        }
    }
    // The manager's lock is released first, so delegates may call back into the manager.
    m_liveDelegateArray.forEach(call);
}

qint32 BMMultiLiveManagerImp::roomRole() const
{
    std::lock_guard lock(m_mutex);
    return m_roomRole;
}

quint32 BMMultiLiveManagerImp::currentRoomId() const
{
    std::lock_guard lock(m_mutex);
    return m_currentRoomId;
}

QString BMMultiLiveManagerImp::currentChatRoomId() const
{
    std::lock_guard lock(m_mutex);
    return m_currentChatRoomId;
}

// Both retry counts return to 0 when a switch succeeds, gives up, or is superseded by a new switch
// or an exit.
int BMMultiLiveManagerImp::enableMicRetryCount() const
{
    std::lock_guard lock(m_mutex);
    return m_mic.retryCount;
}

int BMMultiLiveManagerImp::enableSpeakRetryCount() const
{
    std::lock_guard lock(m_mutex);
    return m_speaker.retryCount;
}

bool BMMultiLiveManagerImp::isRecording() const
{
    std::lock_guard lock(m_mutex);
    return m_isRecording;
}
