/*
 * Carries audio from the audio client to the publishing session: onAudioFrame checks each
 * microphone or playout frame and queues it, and a worker started by startCalaVoiceDB takes at
 * most one frame of each per turn, hands them to BMRelayTurn, stores the levels it measured and
 * feeds the chunk to the session while a push runs. The session is made on demand by the factory
 * in liveSession() and detached by stopPushStream, which releases it on the main queue after a
 * grace period. Levels pass to the main thread through atomics that a read resets to 0.
 */
#include "realtime/BMAudioRelay.h"

#include "realtime/BMAudioMath.h"
#include "realtime/BMRelayTurn.h"
#include "realtime/publisher/PushAddress.h"

#include "platform/Dispatch.h"

#include <spdlog/spdlog.h>

namespace audio = sdk::audio;

namespace {
// `kind` is a BadFrame value; the texts follow that enum's order.
const char* badFrameText(int kind)
{
    static constexpr const char* kTexts[] = {"empty frame", "odd-sized frame (not whole 16-bit stereo samples)",
                                             "frame that is not stereo", "frame that is not 16-bit 48 kHz"};
    return kTexts[kind];
}
} // namespace

BMAudioRelay::BMAudioRelay()
{
    m_sessionFactory = [](const LiveAudioConfiguration& configuration) {
        return std::make_shared<LiveSession>(configuration, std::nullopt);
    };
}

BMAudioRelay::~BMAudioRelay()
{
    // The push stops first, so later turns of the worker find no session; then clearing the flag
    // and waking the microphone queue lets a sleeping worker see the flag and leave its loop
    // before the join.
    stopPushStream();
    m_isSendData = false;
    m_micFrameQueue.wake();
    if (m_audioCtrl) {
        m_audioCtrl->unregisterAudioDataCallbackAll();
        m_audioCtrl->setAudioDataDelegate(nullptr);
    }
    if (m_worker)
        m_worker->wait();
}

void BMAudioRelay::startCalaVoiceDB(audio::AudioCtrl* audioCtrl)
{
    // A running worker or a null control leaves everything as it is.
    if (m_isSendData || !audioCtrl)
        return;
    m_audioCtrl = audioCtrl;
    // Earlier registrations are cleared before the two sources are registered.
    audioCtrl->unregisterAudioDataCallbackAll();
    audioCtrl->setAudioDataDelegate(this);
    audioCtrl->registerAudioDataCallback(audio::source::kPlayout);
    audioCtrl->registerAudioDataCallback(audio::source::kMic);
    startDataDealThread();
}

void BMAudioRelay::stopCalaVoiceDB(audio::AudioCtrl* audioCtrl)
{
    // Does not join the worker; startDataDealThread waits for it before a new one starts.
    m_isSendData = false;
    m_micFrameQueue.wake();
    if (audioCtrl) {
        audioCtrl->unregisterAudioDataCallbackAll();
        if (audioCtrl == m_audioCtrl) {
            // Once metering stopped the control's owner may let it go: the
            // relay must not reach for it again, not even when it is
            // destroyed itself.
            audioCtrl->setAudioDataDelegate(nullptr);
            m_audioCtrl = nullptr;
        }
    }
    // Reads return 0 until a new run measures again.
    m_currentMicDB = 0;
    m_currentSpeakDB = 0;
    quint64 rejected = rejectedFrames();
    if (rejected > 0 || droppedFrames() > 0)
        spdlog::warn("【音频】frames refused at intake: {}, pushed out of full queues: {}", rejected, droppedFrames());
}

void BMAudioRelay::startDataDealThread()
{
    // A worker told to stop ends within one turn; it must be gone before
    // the next one uses the queues.
    if (m_worker)
        m_worker->wait();
    // Resetting the counts makes the first bad frame of each kind in this run logged again
    // (rejectFrame logs only when a count leaves 0).
    for (auto& count : m_rejected)
        count = 0;
    m_worker.reset(QThread::create([this] { sendDataWorker(); }));
    m_worker->setObjectName(QString::fromLatin1(kThreadName));
    // Set before start, so the worker's first check of the loop condition already sees true.
    m_isSendData = true;
    m_worker->start();
}

void BMAudioRelay::sendDataWorker()
{
    BMRelayTurn turn;
    while (m_isSendData) {
        const std::optional<audio::AudioFrame> mic = m_micFrameQueue.outQueue();
        const std::optional<audio::AudioFrame> speaker = m_speakerFrameQueue.outQueue();
        // The two flags tell the turn whether each level slot is empty, i.e. read since the last
        // measurement or never filled.
        const BMRelayTurn::Result result = turn.run(mic ? &mic->data : nullptr, speaker ? &speaker->data : nullptr,
                                                    m_currentMicDB.load() == 0, m_currentSpeakDB.load() == 0,
                                                    m_isPushingStream.load());
        if (result.micLevel) {
            double none = 0;
            // Stored only if the slot still holds 0, so the first level after a read stays until
            // micDB or speakerDB takes it; a measured 0 cannot be told from an empty slot.
            m_currentMicDB.compare_exchange_strong(none, *result.micLevel);
        }
        if (result.speakerLevel) {
            double none = 0;
            m_currentSpeakDB.compare_exchange_strong(none, *result.speakerLevel);
        }
        // Checked again because stopPushStream may have run during the turn; the session is loaded
        // atomically and is null once stopped.
        if (result.chunk && m_isPushingStream.load()) {
            if (auto session = m_liveSession.load())
                session->putAudioData(result.chunk, kChunkBytes, kChunkChannels);
        }
        // Less than a microphone chunk pending: sleep until the next
        // microphone frame, or the usual turn's time when none comes.
        if (result.idle)
            m_micFrameQueue.waitForObject(kIdleSleep);
    }
    // Reached only once the flag is cleared.
    if (turn.droppedPendingBytes() > 0)
        spdlog::warn("【音频】relay worker dropped {} pending bytes of a source without its partner",
                     turn.droppedPendingBytes());
}

int BMAudioRelay::onAudioFrame(const audio::AudioFrame& frame, int source)
{
    // Every path returns 0; frames while not running, or from other sources, are ignored.
    if (!m_isSendData)
        return 0;
    if (source != audio::source::kPlayout && source != audio::source::kMic)
        return 0;
    // The first failing check names the kind: a 3842-byte frame is not a whole number of 4-byte
    // stereo sample pairs, so it is OddSize.
    if (frame.data.isEmpty())
        rejectFrame(Empty, frame);
    else if (frame.data.size() % 4 != 0)
        rejectFrame(OddSize, frame);
    else if (frame.desc.channels != audio::kFrameChannels)
        rejectFrame(NotStereo, frame);
    else if (frame.desc.bits != audio::kFrameBits || frame.desc.sampleRate != audio::kFrameSampleRate)
        rejectFrame(OtherFormat, frame);
    else if (source == audio::source::kPlayout)
        m_speakerFrameQueue.inQueue(frame);
    else
        m_micFrameQueue.inQueue(frame);
    return 0;
}

void BMAudioRelay::rejectFrame(BadFrame kind, const audio::AudioFrame& frame)
{
    // The post-increment sees 0 only for the first frame of a kind since the last start.
    if (m_rejected[kind]++ == 0)
        spdlog::warn("【音频】dropping {} ({} bytes, {} channels, {} bit, {} Hz); further ones are counted",
                     badFrameText(kind), frame.data.size(), frame.desc.channels, frame.desc.bits,
                     frame.desc.sampleRate);
}

quint64 BMAudioRelay::rejectedFrames() const
{
    quint64 total = 0;
    for (const auto& count : m_rejected)
        total += count.load();
    return total;
}

quint64 BMAudioRelay::droppedFrames() const
{
    return m_micFrameQueue.droppedCount() + m_speakerFrameQueue.droppedCount();
}

double BMAudioRelay::micDB()
{
    // Reading consumes the level, which frees the slot for the worker's next measurement.
    return m_currentMicDB.exchange(0);
}

double BMAudioRelay::speakerDB()
{
    return m_currentSpeakDB.exchange(0);
}

bool BMAudioRelay::isMute(const QByteArray& bytes) const
{
    // bytes / 2 samples; an odd trailing byte is not looked at.
    return BMAudioMath::isMute(reinterpret_cast<const qint16*>(bytes.constData()), int(bytes.size() / 2));
}

std::shared_ptr<LiveSession> BMAudioRelay::liveSession()
{
    auto session = m_liveSession.load();
    if (!session) {
        // Made on first use, or again after stopPushStream cleared it, with this relay as its
        // delegate and set running.
        session = m_sessionFactory(m_audioConfig);
        session->setDelegate(this);
        session->setRunning(true);
        m_liveSession.store(session);
    }
    return session;
}

bool BMAudioRelay::startPushStream(const QString& pushAddress)
{
    // Only a null string returns here; an empty one goes on to the address check.
    if (pushAddress.isNull())
        return false;
    if (m_isPushingStream) {
        spdlog::warn("【推流】{}", kRefusedWhilePushing);
        return false;
    }
    if (!PushAddress::isAcceptable(pushAddress)) {
        spdlog::error("【推流】refusing push address {}: not rtmp or rtmps (only rtmp:// and rtmps:// addresses are "
                      "published to); no relay",
                      PushAddress::redacted(pushAddress).toStdString());
        return false;
    }
    auto stream = std::make_shared<LiveStreamInfo>();
    stream->url = pushAddress;
    // The session exists before the flag is set, so the worker only feeds a started session.
    liveSession()->startLive(stream);
    m_isPushingStream = true;
    return true;
}

void BMAudioRelay::stopPushStream()
{
    // Clearing the flag and taking the session out of the atomic stops the worker feeding it.
    m_isPushingStream = false;
    if (auto session = m_liveSession.exchange(nullptr)) {
        session->stopLive();
        session->setDelegate(nullptr);
        // Frames still in the worker's hands may reach the session for a
        // while; it is released on the main queue later.
        platform::dispatch::mainAfter(kSessionGrace, [session]() mutable { session.reset(); });
    }
    // Emptied so a later push does not start with stale frames.
    m_micFrameQueue.removeAllObjects();
    m_speakerFrameQueue.removeAllObjects();
}

void BMAudioRelay::liveSessionLiveStateDidChange(LiveSession&, quint64 state)
{
    spdlog::info("【推流】relay state {}", state);
    // Both handlers are optional; without them the state and the error are only logged.
    if (m_pushStatusHandler)
        m_pushStatusHandler(state);
}

void BMAudioRelay::liveSessionErrorCode(LiveSession&, quint64 errorCode)
{
    spdlog::warn("【推流】relay error {}", errorCode);
    if (m_pushErrorHandler)
        m_pushErrorHandler(errorCode);
}
