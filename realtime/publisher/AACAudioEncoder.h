#pragma once
// AAC LC encoding of 16-bit interleaved PCM with FFmpeg's native "aac"
// encoder, which takes planar float. Buffers of any size are gathered into
// 1024-sample frames, and the frames are encoded a batch at a time (one by
// default): a relay that sleeps between its buffers finds the encoder's
// code and tables in the caches only for the first frame after a wake-up,
// so two frames per batch cost it well under twice one, and come out
// together for one write to the network. Each encoded frame carries the
// time of the PCM it was made from, so neither the batches nor the
// encoder's priming delay show in the timestamps: the first frame is
// stamped with the first buffer's time.
#include "realtime/publisher/LiveAudioEncoding.h"

#include <deque>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class AACAudioEncoder final : public LiveAudioEncoding {
public:
    explicit AACAudioEncoder(const LiveAudioConfiguration& configuration, int framesPerBatch = 1);
    ~AACAudioEncoder() override;

    AACAudioEncoder(const AACAudioEncoder&) = delete;
    AACAudioEncoder& operator=(const AACAudioEncoder&) = delete;

    bool isReady() const { return m_ready; }
    // The encoder's own AudioSpecificConfig (empty when not ready).
    QByteArray extradata() const;
    int frameSamples() const { return m_frameSamples; }
    int framesPerBatch() const { return m_framesPerBatch; }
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
    // Appends the buffer to the pending PCM and notes the time of each
    // frame it completes.
    void gather(const char* pcm, int size, quint64 timestamp);
    void encodeWholeFrames();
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
    int m_framesPerBatch = 1;
    qint64 m_nextPts = 0;

    QByteArray m_pending; // whole frames waiting for their batch, then part of the next
    std::vector<quint64> m_frameTimes; // of the whole frames in m_pending
    quint64 m_partTimestamp = 0; // of the part after them
    std::deque<quint64> m_inFlight; // times of frames inside the encoder
    quint64 m_rejectedBuffers = 0;
    bool m_rejectLogged = false;
};
