#pragma once
// The publishing session of the host's relayed room audio: no capture of
// its own. The relay worker hands it 16-bit PCM; once the publisher reports
// its connection up, each buffer is stamped with the milliseconds since the
// first buffer of the connection, AAC-encoded and passed to the publisher.
// The encoder works on two frames at a time (see AACAudioEncoder), and the
// frames one buffer brings out reach the publisher together.
// The publisher's state, error and debug reports reach the delegate on the
// main thread.
#include "realtime/publisher/LiveAudioEncoding.h"
#include "realtime/publisher/LiveStreamSocket.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

class LiveSession;
// A video encoder of a camera session; this client has none.
class LiveVideoEncoding;

class LiveSessionDelegate {
public:
    virtual ~LiveSessionDelegate() = default;
    virtual void liveSessionLiveStateDidChange(LiveSession& session, quint64 state) {}
    virtual void liveSessionDebugInfo(LiveSession& session, const LiveDebugInfo& debugInfo) {}
    virtual void liveSessionErrorCode(LiveSession& session, quint64 errorCode) {}
};

// Thrown when a session is made without an audio configuration.
class LiveSessionInitError : public std::invalid_argument {
public:
    static constexpr const char* kName = "LiveSession init error";
    static constexpr const char* kReason = "audioConfiguration or videoConfiguration is nil ";
    LiveSessionInitError() : std::invalid_argument(kReason) {}
    const char* name() const { return kName; }
};

class LiveSession final : public std::enable_shared_from_this<LiveSession>,
                          private LiveAudioEncodingDelegate,
                          private LiveStreamSocketDelegate {
public:
    using EncoderFactory = std::function<std::unique_ptr<LiveAudioEncoding>(const LiveAudioConfiguration&)>;
    using SocketFactory = std::function<std::unique_ptr<LiveStreamSocket>(
        const LiveStreamInfo&, std::chrono::milliseconds reconnectInterval, int reconnectCount)>;
    using MediaClock = std::function<quint64()>; // milliseconds, monotonic

    // Throws LiveSessionInitError without an audio configuration.
    LiveSession(std::optional<LiveAudioConfiguration> audioConfiguration,
                std::optional<LiveVideoConfiguration> videoConfiguration);
    ~LiveSession() override;

    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    // Null: nothing. Otherwise fills in the configurations and starts the
    // publisher (made on first use).
    void startLive(std::shared_ptr<LiveStreamInfo> streamInfo);
    void stopLive();
    // Relay worker thread. Dropped unless uploading.
    void putAudioData(const void* data, qint32 size, qint32 channel);
    quint64 currentTimestamp();

    // Main thread only.
    void setDelegate(LiveSessionDelegate* delegate) { m_delegate = delegate; }
    LiveSessionDelegate* delegate() const { return m_delegate; }
    quint64 state() const { return m_state; }
    const LiveDebugInfo& debugInfo() const { return m_debugInfo; }
    bool showDebugInfo() const { return m_showDebugInfo; }
    void setShowDebugInfo(bool show) { m_showDebugInfo = show; }
    bool running() const { return m_running; }
    void setRunning(bool running) { m_running = running; }

    bool uploading() const { return m_uploading.load(); }
    const LiveAudioConfiguration& audioConfiguration() const { return m_audioConfiguration; }
    const std::optional<LiveVideoConfiguration>& videoConfiguration() const { return m_videoConfiguration; }
    std::shared_ptr<LiveStreamInfo> streamInfo() const { return m_streamInfo; }

    // The capture side of a camera session. This session captures nothing
    // (the relay hands it the room's audio) and has no video: the values
    // are kept for whoever sets them and change nothing.
    enum class CaptureDevicePosition { Unspecified = 0, Back = 1, Front = 2 };
    using ReportBlock = std::function<void()>;
    // No video encoder is ever made for an audio-only session.
    LiveVideoEncoding* videoEncoder() const { return nullptr; }
    QObject* preView() const { return m_preView; }
    void setPreView(QObject* view) { m_preView = view; }
    CaptureDevicePosition captureDevicePosition() const { return m_captureDevicePosition; }
    void setCaptureDevicePosition(CaptureDevicePosition position) { m_captureDevicePosition = position; }
    bool beautyFace() const { return m_beautyFace; }
    void setBeautyFace(bool on) { m_beautyFace = on; }
    double beautyLevel() const { return m_beautyLevel; }
    void setBeautyLevel(double level) { m_beautyLevel = level; }
    double brightLevel() const { return m_brightLevel; }
    void setBrightLevel(double level) { m_brightLevel = level; }
    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double scale) { m_zoomScale = scale; }
    bool torch() const { return m_torch; }
    void setTorch(bool on) { m_torch = on; }
    bool mirror() const { return m_mirror; }
    void setMirror(bool on) { m_mirror = on; }
    bool muted() const { return m_muted; }
    void setMuted(bool on) { m_muted = on; }
    // Kept, never called.
    const ReportBlock& reportBlock() const { return m_reportBlock; }
    void setReportBlock(ReportBlock block) { m_reportBlock = std::move(block); }

    // Handed to the publisher when it is made; 0 keeps its defaults
    // (every 3 s, at most 20 attempts).
    std::chrono::milliseconds reconnectInterval{0};
    int reconnectCount = 0;

    // Replaceable before the first use, for tests and tools.
    void setEncoderFactory(EncoderFactory factory) { m_encoderFactory = std::move(factory); }
    void setSocketFactory(SocketFactory factory) { m_socketFactory = std::move(factory); }
    void setMediaClock(MediaClock clock) { m_mediaClock = std::move(clock); }

private:
    LiveAudioEncoding* audioEncoder();
    LiveStreamSocket* socket();

    void audioEncoderOutput(const LiveAudioFrame& frame) override;
    void sendEncoded();
    void socketStatus(LiveStreamSocket& socket, quint64 state) override;
    void socketDidError(LiveStreamSocket& socket, quint64 errorCode) override;
    void socketDebug(LiveStreamSocket& socket, const LiveDebugInfo& debugInfo) override;

    LiveAudioConfiguration m_audioConfiguration;
    std::optional<LiveVideoConfiguration> m_videoConfiguration;
    std::shared_ptr<LiveStreamInfo> m_streamInfo;
    EncoderFactory m_encoderFactory;
    SocketFactory m_socketFactory;
    MediaClock m_mediaClock;

    std::unique_ptr<LiveAudioEncoding> m_audioEncoder;
    std::once_flag m_encoderOnce;
    // The relay worker's: frames the encoder gives back during one
    // buffer, sent together once it returns.
    std::vector<LiveAudioFrame> m_encoded;
    bool m_encoding = false;
    std::unique_ptr<LiveStreamSocket> m_socket;
    std::atomic<LiveStreamSocket*> m_socketForWorker{nullptr};

    std::atomic<bool> m_uploading{false};
    // The session's lock: it guards the time base (isFirstFrame and
    // timestamp). A plain mutex where a semaphore of count 1 would do:
    // unlike std::binary_semaphore in libstdc++ it makes no futex call when
    // nobody waits, and the worker takes it once per chunk.
    std::mutex& lock() { return m_lock; }
    std::mutex m_lock;
    bool m_isFirstFrame = true;
    quint64 m_timestamp = 0;

    LiveSessionDelegate* m_delegate = nullptr;
    quint64 m_state = livestate::kReady;
    LiveDebugInfo m_debugInfo;
    bool m_showDebugInfo = false;
    bool m_running = false;
    bool m_loggedDrop = false;

    QPointer<QObject> m_preView;
    CaptureDevicePosition m_captureDevicePosition = CaptureDevicePosition::Unspecified;
    bool m_beautyFace = false;
    double m_beautyLevel = 0;
    double m_brightLevel = 0;
    double m_zoomScale = 0;
    bool m_torch = false;
    bool m_mirror = false;
    bool m_muted = false;
    ReportBlock m_reportBlock;
};
