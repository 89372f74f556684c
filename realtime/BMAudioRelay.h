#pragma once
// Level metering, mixing and the RTMP relay of the audio-room manager.
// BMMultiLiveManagerImp holds one and forwards its metering and relay
// operations to it; it is the audio control's audio-data delegate and the
// delegate of the publishing session.
//
// Threads: the audio client's threads hand frames in (intake); the worker
// thread "BMPushStreamThread" measures levels, mixes and feeds the session;
// the main thread starts and stops, reads the levels and hears the relay
// state. The flags and levels are atomics shared between them. The worker
// sleeps on the microphone queue while less than a chunk is pending: a
// microphone frame wakes it, and it looks again after kIdleSleep at the
// latest (the playout alone never wakes it: the microphone sets the pace).
//
// The audio control given to startCalaVoiceDB must outlive the relay, or
// stopCalaVoiceDB must be called first.
#include "realtime/BMQueue.h"
#include "realtime/LiveSession.h"

#include "sdk/audio/AVContext.h"

#include <QThread>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class BMAudioRelay final : private sdk::audio::AudioDataDelegate, private LiveSessionDelegate {
public:
    static constexpr const char* kThreadName = "BMPushStreamThread";
    static constexpr const char* kRefusedWhilePushing = "isPushingStream.please call stopPushStream.";
    static constexpr int kChunkBytes = 4096;
    static constexpr int kChunkChannels = 2;
    static constexpr std::chrono::milliseconds kIdleSleep{20};
    static constexpr std::chrono::milliseconds kSessionGrace{3000};

    using SessionFactory = std::function<std::shared_ptr<LiveSession>(const LiveAudioConfiguration&)>;

    BMAudioRelay();
    ~BMAudioRelay() override;

    BMAudioRelay(const BMAudioRelay&) = delete;
    BMAudioRelay& operator=(const BMAudioRelay&) = delete;

    // Registers for playout, then microphone frames and starts the worker;
    // nothing when the worker runs already.
    void startCalaVoiceDB(sdk::audio::AudioCtrl* audioCtrl);
    // Lets the worker end after its current turn, unregisters the frame
    // callbacks, forgets the control it was started with and clears both
    // levels.
    void stopCalaVoiceDB(sdk::audio::AudioCtrl* audioCtrl);

    // The level of the first chunk measured since the previous read, or 0.
    double micDB();
    double speakerDB();

    // A null address does nothing; anything but an rtmp or rtmps address
    // is refused with a log line, as is a second start while relaying.
    // This is the one place a push address is checked: true when the
    // relay took it.
    bool startPushStream(const QString& pushAddress);
    void stopPushStream();
    std::shared_ptr<LiveSession> liveSession();

    bool isMute(const QByteArray& bytes) const;

    bool isSendData() const { return m_isSendData.load(); }
    bool isPushingStream() const { return m_isPushingStream.load(); }
    BMQueue& micFrameQueue() { return m_micFrameQueue; }
    BMQueue& speakerFrameQueue() { return m_speakerFrameQueue; }
    const LiveAudioConfiguration& audioConfig() const { return m_audioConfig; }

    // Frames refused at intake (empty, odd-sized, not 16-bit stereo
    // 48 kHz), and frames pushed out of a full queue.
    quint64 rejectedFrames() const;
    quint64 droppedFrames() const;

    // The manager's fan-out of the relay state (pushRTMPStatus); main thread.
    void setPushStatusHandler(std::function<void(quint64 state)> handler) { m_pushStatusHandler = std::move(handler); }
    // Relay errors are only logged by the room; diagnosis tools listen
    // here (main thread).
    void setPushErrorHandler(std::function<void(quint64 code)> handler) { m_pushErrorHandler = std::move(handler); }
    // Replaces how sessions are made (tests, tools).
    void setSessionFactory(SessionFactory factory) { m_sessionFactory = std::move(factory); }

private:
    enum BadFrame { Empty, OddSize, NotStereo, OtherFormat, BadFrameKinds };

    int onAudioFrame(const sdk::audio::AudioFrame& frame, int source) override;
    void liveSessionLiveStateDidChange(LiveSession& session, quint64 state) override;
    void liveSessionErrorCode(LiveSession& session, quint64 errorCode) override;

    void startDataDealThread();
    void sendDataWorker();
    void rejectFrame(BadFrame kind, const sdk::audio::AudioFrame& frame);

    LiveAudioConfiguration m_audioConfig;
    BMQueue m_micFrameQueue;
    BMQueue m_speakerFrameQueue;
    std::atomic<bool> m_isSendData{false};
    std::atomic<bool> m_isPushingStream{false};
    std::atomic<double> m_currentMicDB{0};
    std::atomic<double> m_currentSpeakDB{0};
    std::atomic<std::shared_ptr<LiveSession>> m_liveSession;
    std::array<std::atomic<quint64>, BadFrameKinds> m_rejected{};

    sdk::audio::AudioCtrl* m_audioCtrl = nullptr;
    std::unique_ptr<QThread> m_worker;
    SessionFactory m_sessionFactory;
    std::function<void(quint64)> m_pushStatusHandler;
    std::function<void(quint64)> m_pushErrorHandler;
};
