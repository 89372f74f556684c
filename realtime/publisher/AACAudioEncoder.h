#pragma once
// AAC LC encoding of 16-bit interleaved PCM with FFmpeg's native "aac"
// encoder, which takes planar float. Buffers of any size are gathered into
// 1024-sample frames; a buffer that starts a frame is encoded straight from
// the caller's bytes (the relay hands whole frames). Each
// encoded frame carries the time of the PCM it was made from, so the
// encoder's priming delay never shows in the timestamps: the first frame
// is stamped with the first buffer's time.
#include "realtime/publisher/LiveAudioEncoding.h"

#include <deque>
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class AACAudioEncoder final : public LiveAudioEncoding {
public:
    explicit AACAudioEncoder(const LiveAudioConfiguration& configuration);
    ~AACAudioEncoder() override;

    AACAudioEncoder(const AACAudioEncoder&) = delete;
    AACAudioEncoder& operator=(const AACAudioEncoder&) = delete;

    bool isReady() const { return m_ready; }
    // The encoder's own AudioSpecificConfig (empty when not ready).
    QByteArray extradata() const;
    int frameSamples() const { return m_frameSamples; }
    quint64 rejectedBuffers() const { return m_rejectedBuffers; }

    // Interleaved 16-bit samples to one float plane per channel, each
    // sample scaled by 1/32768 (exact in float: the values the encoder
    // would get from libswresample).
    static void toPlanarFloat(const char* pcm, int samples, int channels, float* const* planes);

    void setDelegate(LiveAudioEncodingDelegate* delegate) override { m_delegate = delegate; }
    void encodeAudioData(const LiveAudioBuffer& buffer, quint64 timestamp) override;

private:
    bool open();
    void close();
    // Encodes the whole frames at the start of pcm; the bytes used.
    int encodeWholeFrames(const char* pcm, int size, quint64 firstTimestamp);
    void encodeFrame(const char* pcm, quint64 timestamp);
    void drainPackets();
    void reject(const char* why);

    LiveAudioConfiguration m_config;
    LiveAudioEncodingDelegate* m_delegate = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    bool m_ready = false;
    int m_frameSamples = 1024;
    int m_bytesPerSample = 4; // all channels of one sample instant
    qint64 m_nextPts = 0;

    QByteArray m_pending; // PCM waiting for a whole frame
    quint64 m_pendingTimestamp = 0;
    std::deque<quint64> m_inFlight; // times of frames inside the encoder
    quint64 m_rejectedBuffers = 0;
    bool m_rejectLogged = false;
};
