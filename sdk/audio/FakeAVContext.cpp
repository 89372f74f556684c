/*
 * Implements AVContext together with the audio control calls, with outcomes scripted by setters
 * and every call counted for later reading. Start, stop, room entry and exit, authority changes
 * and the simulated events post their completions and delegate callbacks on m_queue, so they
 * arrive after the call has returned, and waitIdle() lets a caller catch up with them. Room and
 * lifecycle state sit under m_mutex; the frame delegate and registered sources sit under
 * m_frameMutex, so frame delivery never waits on room calls.
 */
#include "platform/AudioSession.h"
#include "sdk/audio/FakeAVContext.h"

namespace sdk::audio {

// Holds a plain pointer to its context and writes the context's last auth bits; the context
// destroys it whenever m_room is reset or replaced.
class FakeAVContext::FakeRoom final : public AVRoom {
public:
    FakeRoom(FakeAVContext* context, quint32 id) : m_context(context), m_id(id) {}
    quint32 roomId() const override { return m_id; }
    void changeAuthority(quint64 authBits, const QByteArray&, RoomDelegate* delegate) override
    {
        {
            std::lock_guard lock(m_context->m_mutex);
            m_context->m_lastAuthBits = authBits;
        }
        // The delegate is captured as a pointer and always answered with kOk, on the queue rather
        // than on the caller's thread.
        m_context->m_queue.async([delegate] {
            if (delegate)
                delegate->onChangeAuthority(code::kOk);
        });
    }

private:
    FakeAVContext* m_context;
    quint32 m_id;
};

FakeAVContext::FakeAVContext(ContextConfig config) : m_config(std::move(config)) {}

FakeAVContext::~FakeAVContext() = default;

ContextConfig FakeAVContext::config() const
{
    std::lock_guard lock(m_mutex);
    return m_config;
}

// Every call is counted, but m_started turns on only for kOk; the completion is posted whatever
// the result.
void FakeAVContext::start(Completion completion)
{
    int result;
    {
        std::lock_guard lock(m_mutex);
        ++m_startCount;
        result = m_startResult;
        if (result == code::kOk)
            m_started = true;
    }
    m_queue.async([completion, result] {
        if (completion)
            completion(result);
    });
}

void FakeAVContext::stop(Completion completion)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_stopCount;
        m_started = false;
    }
    m_queue.async([completion] {
        if (completion)
            completion(code::kOk);
    });
}

// The synchronous answer is always kOk; the scripted outcome arrives through onEnterRoomComplete.
// Queued failures are used one per call in order: after failNextEnter(a) and failNextEnter(b),
// entries report a, then b, then kOk.
int FakeAVContext::enterRoom(RoomDelegate* delegate, const EnterRoomParam& param)
{
    // A room plays and records: the shared audio session says so.
    platform::AudioSession::sharedInstance().setCategory(platform::AudioSession::Category::PlayAndRecord);
    // The session is set on every call, even one that will fail.
    platform::AudioSession::sharedInstance().setActive(true);
    int result = code::kOk;
    {
        std::lock_guard lock(m_mutex);
        ++m_enterCount;
        m_lastEnter = param;
        // The delegate is kept even when entry fails, so a later exit or simulated event still
        // reaches it.
        m_roomDelegate = delegate;
        if (!m_enterFailures.empty()) {
            result = m_enterFailures.front();
            m_enterFailures.pop_front();
        }
        // A failed entry leaves id 0 and no room, and any earlier room is dropped in either case.
        m_roomId = result == code::kOk ? param.roomId : 0;
        m_room = result == code::kOk ? std::make_unique<FakeRoom>(this, param.roomId) : nullptr;
    }
    m_queue.async([delegate, result] {
        if (delegate)
            delegate->onEnterRoomComplete(result);
    });
    return code::kOk;
}

// Reports m_exitResult to the last delegate even when in no room, and clears the room whatever
// that result is.
int FakeAVContext::exitRoom()
{
    RoomDelegate* delegate;
    int result;
    {
        std::lock_guard lock(m_mutex);
        ++m_exitCount;
        delegate = m_roomDelegate;
        result = m_exitResult;
        m_roomId = 0;
        m_room.reset();
    }
    m_queue.async([delegate, result] {
        if (delegate)
            delegate->onExitRoomComplete(result);
    });
    return code::kOk;
}

AVRoom* FakeAVContext::room()
{
    std::lock_guard lock(m_mutex);
    return m_room.get();
}

quint32 FakeAVContext::currentRoomId() const
{
    std::lock_guard lock(m_mutex);
    return m_roomId;
}

// Scripted results are used one per call; once they run out, each switch succeeds. A failed switch
// is counted but leaves m_micOn as it was.
bool FakeAVContext::enableMic(bool on)
{
    std::lock_guard lock(m_mutex);
    ++m_micSwitchCount;
    bool ok = true;
    if (!m_micResults.empty()) {
        ok = m_micResults.front();
        m_micResults.pop_front();
    }
    if (ok)
        m_micOn = on;
    return ok;
}

// These three do nothing; the speaker switch always succeeds.
bool FakeAVContext::enableSpeaker(bool) { return true; }
void FakeAVContext::pauseAudio() {}
void FakeAVContext::resumeAudio() {}

void FakeAVContext::setAudioDataDelegate(AudioDataDelegate* delegate)
{
    std::lock_guard lock(m_frameMutex);
    m_dataDelegate = delegate;
}

// The set drops repeats while the order list keeps them: registering 0, 4, 0 gives sources {0, 4}
// and order [0, 4, 0].
int FakeAVContext::registerAudioDataCallback(int source)
{
    std::lock_guard lock(m_frameMutex);
    m_sources.insert(source);
    m_registrationOrder.append(source);
    return code::kOk;
}

void FakeAVContext::unregisterAudioDataCallbackAll()
{
    std::lock_guard lock(m_frameMutex);
    // The registration order is kept, so it still lists the sources registered before this call.
    m_sources.clear();
}

// The delegate runs on the caller's thread with m_frameMutex held, so
// setAudioDataDelegate(nullptr) waits for a delivery in progress; false means no delegate or an
// unregistered source, and the delegate's answer is ignored.
bool FakeAVContext::deliverFrame(int source, const AudioFrame& frame)
{
    std::lock_guard lock(m_frameMutex);
    if (!m_dataDelegate || !m_sources.count(source))
        return false;
    m_dataDelegate->onAudioFrame(frame, source);
    return true;
}

void FakeAVContext::setStartResult(int code)
{
    std::lock_guard lock(m_mutex);
    m_startResult = code;
}

void FakeAVContext::failNextEnter(int code)
{
    std::lock_guard lock(m_mutex);
    m_enterFailures.push_back(code);
}

void FakeAVContext::setExitResult(int code)
{
    std::lock_guard lock(m_mutex);
    m_exitResult = code;
}

// Replaces any results still left over rather than adding to them.
void FakeAVContext::scriptMicResults(const std::deque<bool>& results)
{
    std::lock_guard lock(m_mutex);
    m_micResults = results;
}

void FakeAVContext::simulateEndpoints(int eventId, const QList<Endpoint>& endpoints)
{
    RoomDelegate* delegate;
    {
        std::lock_guard lock(m_mutex);
        delegate = m_roomDelegate;
    }
    // Posted even when in no room, for whichever delegate the last entry left.
    m_queue.async([delegate, eventId, endpoints] {
        if (delegate)
            delegate->onEndpointsUpdateInfo(eventId, endpoints);
    });
}

void FakeAVContext::simulateRoomClosed()
{
    RoomDelegate* delegate;
    {
        std::lock_guard lock(m_mutex);
        // With no room nothing is posted, so a second call after a closure reports nothing.
        if (m_roomId == 0)
            return;
        delegate = m_roomDelegate;
        m_roomId = 0;
        m_room.reset();
    }
    m_queue.async([delegate] {
        if (delegate)
            delegate->onExitRoomComplete(code::kRoomClosed);
    });
}

// Posts an empty task and blocks until m_queue has run it, so callbacks posted earlier have had
// their turn.
void FakeAVContext::waitIdle() { m_queue.sync([] {}); }

// Each getter returns a copy taken under the mutex that guards its field.
int FakeAVContext::startCount() const { std::lock_guard lock(m_mutex); return m_startCount; }
int FakeAVContext::stopCount() const { std::lock_guard lock(m_mutex); return m_stopCount; }
bool FakeAVContext::isStarted() const { std::lock_guard lock(m_mutex); return m_started; }
EnterRoomParam FakeAVContext::lastEnterParam() const { std::lock_guard lock(m_mutex); return m_lastEnter; }
int FakeAVContext::enterCount() const { std::lock_guard lock(m_mutex); return m_enterCount; }
int FakeAVContext::exitCount() const { std::lock_guard lock(m_mutex); return m_exitCount; }
int FakeAVContext::micSwitchCount() const { std::lock_guard lock(m_mutex); return m_micSwitchCount; }
bool FakeAVContext::micOn() const { std::lock_guard lock(m_mutex); return m_micOn; }
std::set<int> FakeAVContext::registeredSources() const { std::lock_guard lock(m_frameMutex); return m_sources; }
QList<int> FakeAVContext::registrationOrder() const { std::lock_guard lock(m_frameMutex); return m_registrationOrder; }
quint64 FakeAVContext::lastAuthBits() const { std::lock_guard lock(m_mutex); return m_lastAuthBits; }

} // namespace sdk::audio
