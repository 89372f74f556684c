/*
 * Sits between the relay worker's PCM and the publisher: each buffer is stamped, encoded by a
 * lazily made encoder, and the frames are passed to a socket made at startLive(). Uploading begins
 * only when the socket reports itself connected, which also resets the time base so the next
 * buffer becomes time 0; stopLive() clears it and detaches the socket. Encoder output produced
 * while encodeAudioData() runs is collected in m_encoded and sent in one call afterwards. Socket
 * reports arrive on the socket's thread and are forwarded to the main thread through a weak
 * reference, so a destroyed session drops them.
 */
#include "realtime/LiveSession.h"

#include "realtime/publisher/AACAudioEncoder.h"
#include "realtime/publisher/PushAddress.h"
#include "realtime/publisher/RtmpStreamSocket.h"

#include "platform/Dispatch.h"

#include <spdlog/spdlog.h>

namespace {
// Two frames per batch: the second is encoded while the caches are warm
// and both leave in one write, for 21 ms more delay at the server.
constexpr int kFramesPerBatch = 2;

// Monotonic milliseconds from an arbitrary origin; only differences from the first buffer's
// reading are used.
quint64 steadyMilliseconds()
{
    using namespace std::chrono;
    return quint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

LiveSession::LiveSession(std::optional<LiveAudioConfiguration> audioConfiguration,
                         std::optional<LiveVideoConfiguration> videoConfiguration)
{
    // The video configuration is optional and only stored; the audio one is required.
    if (!audioConfiguration)
        throw LiveSessionInitError();
    m_audioConfiguration = *audioConfiguration;
    m_videoConfiguration = videoConfiguration;
    // Default factories; the setters can replace them before first use.
    m_encoderFactory = [](const LiveAudioConfiguration& configuration) -> std::unique_ptr<LiveAudioEncoding> {
        return std::make_unique<AACAudioEncoder>(configuration, kFramesPerBatch);
    };
    m_socketFactory = [](const LiveStreamInfo& stream, std::chrono::milliseconds interval,
                         int count) -> std::unique_ptr<LiveStreamSocket> {
        RtmpStreamSocket::Options options;
        options.reconnectInterval = interval;
        options.reconnectCount = count;
        return std::make_unique<RtmpStreamSocket>(stream, options);
    };
    m_mediaClock = steadyMilliseconds;
}

LiveSession::~LiveSession()
{
    if (m_socket) {
        // The delegate is cleared before stop so no report from stopping reaches a session being
        // destroyed.
        m_socket->setDelegate(nullptr);
        m_socket->stop();
    }
}

LiveAudioEncoding* LiveSession::audioEncoder()
{
    // call_once, since the relay worker asks first; a factory answering nullptr leaves the encoder
    // null for good and buffers are then not encoded.
    std::call_once(m_encoderOnce, [this] {
        m_audioEncoder = m_encoderFactory(m_audioConfiguration);
        if (m_audioEncoder)
            m_audioEncoder->setDelegate(this);
    });
    return m_audioEncoder.get();
}

LiveStreamSocket* LiveSession::socket()
{
    // Needs stream info, so it is only made from startLive(); m_socketForWorker publishes the raw
    // pointer for the worker's atomic read in sendEncoded().
    if (!m_socket && m_streamInfo) {
        m_socket = m_socketFactory(*m_streamInfo, reconnectInterval, reconnectCount);
        if (m_socket)
            m_socket->setDelegate(this);
        m_socketForWorker = m_socket.get();
    }
    return m_socket.get();
}

void LiveSession::startLive(std::shared_ptr<LiveStreamInfo> streamInfo)
{
    if (!streamInfo)
        return;
    // The session's configurations overwrite whatever the caller put in the stream info.
    streamInfo->audioConfiguration = m_audioConfiguration;
    streamInfo->videoConfiguration = m_videoConfiguration;
    m_streamInfo = std::move(streamInfo);
    spdlog::info("【推流】session starts for {}", PushAddress::redacted(m_streamInfo->url).toStdString());
    if (auto* publisher = socket())
        publisher->start();
}

void LiveSession::stopLive()
{
    // The worker path stops at once: later buffers and encoder output are dropped.
    m_uploading = false;
    if (m_socket) {
        m_socket->setDelegate(nullptr);
        m_socket->stop();
    }
}

quint64 LiveSession::currentTimestamp()
{
    // The clock is read before the lock is taken, so the lock covers only the time-base update.
    const quint64 now = m_mediaClock();
    std::lock_guard guard(lock());
    // Example: a first buffer at clock 5000 sets the base and returns 0; one at 5021 returns 21. A
    // reading below the base gives 0 rather than wrapping.
    if (m_isFirstFrame) {
        m_timestamp = now;
        m_isFirstFrame = false;
        return 0;
    }
    return now >= m_timestamp ? now - m_timestamp : 0;
}

void LiveSession::putAudioData(const void* data, qint32 size, qint32 channel)
{
    if (!m_uploading)
        return;
    if (!data || size <= 0 || channel <= 0) {
        // Logged once per session; later empty buffers are dropped silently.
        if (!m_loggedDrop) {
            m_loggedDrop = true;
            spdlog::warn("【推流】session drops an empty buffer");
        }
        return;
    }
    LiveAudioBuffer buffer;
    buffer.numberOfChannels = channel;
    buffer.dataByteSize = size;
    buffer.data = data;
    if (auto* encoder = audioEncoder()) {
        // While set, encoder output is queued instead of sent, so every frame from this buffer
        // goes out in one sendFrames() call after the encoder returns.
        m_encoding = true;
        encoder->encodeAudioData(buffer, currentTimestamp());
        m_encoding = false;
        sendEncoded();
    }
}

void LiveSession::audioEncoderOutput(const LiveAudioFrame& frame)
{
    if (!m_uploading)
        return;
    m_encoded.push_back(frame);
    // Output arriving outside encodeAudioData() is sent at once on its own.
    if (!m_encoding)
        sendEncoded();
}

void LiveSession::sendEncoded()
{
    if (m_encoded.empty())
        return;
    // The frames are cleared even with no publisher or with uploading stopped, so they do not pile
    // up.
    if (auto* publisher = m_socketForWorker.load(); publisher && m_uploading)
        publisher->sendFrames(m_encoded);
    m_encoded.clear();
}

void LiveSession::socketStatus(LiveStreamSocket&, quint64 state)
{
    // Only the first connected report of an upload resets the time base; repeated reports while
    // uploading leave it.
    if (state == livestate::kConnected && !m_uploading) {
        std::lock_guard guard(lock());
        m_timestamp = 0;
        m_isFirstFrame = true;
        m_uploading = true;
    }
    std::weak_ptr<LiveSession> weak = weak_from_this();
    // State is applied on the main thread, where m_state and the delegate are read.
    platform::dispatch::mainAsync([weak, state] {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_state = state;
        if (self->m_delegate)
            self->m_delegate->liveSessionLiveStateDidChange(*self, state);
    });
}

void LiveSession::socketDidError(LiveStreamSocket&, quint64 errorCode)
{
    std::weak_ptr<LiveSession> weak = weak_from_this();
    platform::dispatch::mainAsync([weak, errorCode] {
        auto self = weak.lock();
        if (self && self->m_delegate)
            self->m_delegate->liveSessionErrorCode(*self, errorCode);
    });
}

void LiveSession::socketDebug(LiveStreamSocket&, const LiveDebugInfo& debugInfo)
{
    std::weak_ptr<LiveSession> weak = weak_from_this();
    platform::dispatch::mainAsync([weak, debugInfo] {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_debugInfo = debugInfo;
        // Debug info is always stored but passed on only while showDebugInfo is on.
        if (self->m_showDebugInfo && self->m_delegate)
            self->m_delegate->liveSessionDebugInfo(*self, debugInfo);
    });
}
