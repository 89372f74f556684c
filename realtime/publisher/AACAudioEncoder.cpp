/*
 * Turns interleaved 16-bit PCM into AAC-LC packets through FFmpeg. Incoming bytes are appended to
 * m_pending while gather() records a millisecond timestamp for each complete frame's worth of
 * samples. Once the batch count of whole frames is waiting, encodeWholeFrames() converts each to
 * planar float and sends it to the codec, keeping any partial tail for the next buffer. The times
 * of sent frames queue in m_inFlight and are paired with packets in the order they come out, and
 * each packet goes to the delegate. A failed open leaves the encoder unready, and each buffer is
 * then counted as rejected.
 */
#include "realtime/publisher/AACAudioEncoder.h"

#include <QtEndian>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {
QString avError(int code)
{
    // Sized to FFmpeg's maximum and zero-filled, so the text ends in a null.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}
} // namespace

// A batch size below 1 is raised to 1.
AACAudioEncoder::AACAudioEncoder(const LiveAudioConfiguration& configuration, int framesPerBatch)
    : m_config(configuration), m_framesPerBatch(std::max(1, framesPerBatch))
{
    m_ready = open();
    // Frees whatever open() got before it failed; the FFmpeg free functions accept pointers left
    // null.
    if (!m_ready)
        close();
}

AACAudioEncoder::~AACAudioEncoder()
{
    close();
}

bool AACAudioEncoder::open()
{
    // FFmpeg's own notes (quality averages, frames left at close) are noise
    // in our logs; its errors stay.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    // Only mono and stereo at a positive rate pass.
    if (m_config.numberOfChannels < 1 || m_config.numberOfChannels > 2 || m_config.audioSampleRate <= 0) {
        spdlog::error("【推流】AAC encoder: unsupported configuration ({} channels, {} Hz)",
                      m_config.numberOfChannels, m_config.audioSampleRate);
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec) {
        spdlog::error("【推流】AAC encoder: FFmpeg has no \"aac\" encoder");
        return false;
    }
    m_codec = avcodec_alloc_context3(codec);
    if (!m_codec)
        return false;
    m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_codec->sample_rate = m_config.audioSampleRate;
    m_codec->bit_rate = m_config.audioBitrate;
    m_codec->profile = FF_PROFILE_AAC_LOW;
    // A time base of one sample, so pts advances by the frame length per frame.
    m_codec->time_base = AVRational{1, m_config.audioSampleRate};
    // The global header puts the AudioSpecificConfig in the codec's extradata, which extradata()
    // returns.
    m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_channel_layout_default(&m_codec->ch_layout, m_config.numberOfChannels);
    // The "fast" coder costs well under half the default's CPU; at 32 kbit/s
    // of speech and room audio the difference is not heard.
    av_opt_set(m_codec->priv_data, "aac_coder", "fast", 0);
    int rc = avcodec_open2(m_codec, codec, nullptr);
    if (rc < 0) {
        spdlog::error("【推流】AAC encoder: open failed: {}", avError(rc).toStdString());
        return false;
    }
    // Falls back to 1024, the AAC-LC frame length, when the codec reports none.
    m_frameSamples = m_codec->frame_size > 0 ? m_codec->frame_size : 1024;
    // Two bytes per 16-bit sample per channel: stereo gives 4, so a 1024-sample frame is 4096
    // bytes.
    m_bytesPerSample = 2 * m_config.numberOfChannels;

    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet)
        return false;
    m_frame->format = AV_SAMPLE_FMT_FLTP;
    m_frame->sample_rate = m_config.audioSampleRate;
    m_frame->nb_samples = m_frameSamples;
    av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout);
    if (av_frame_get_buffer(m_frame, 0) < 0)
        return false;
    // Room for one batch plus a partial frame, so appending usually needs no reallocation.
    m_pending.reserve(m_frameSamples * m_bytesPerSample * (m_framesPerBatch + 1));
    m_frameTimes.reserve(std::size_t(m_framesPerBatch) + 1);
    return true;
}

void AACAudioEncoder::close()
{
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
}

QByteArray AACAudioEncoder::extradata() const
{
    if (!m_codec || !m_codec->extradata)
        return {};
    return QByteArray(reinterpret_cast<const char*>(m_codec->extradata), m_codec->extradata_size);
}

void AACAudioEncoder::reject(const char* why)
{
    ++m_rejectedBuffers;
    // Only the first drop is logged; m_rejectedBuffers keeps the count.
    if (!m_rejectLogged) {
        m_rejectLogged = true;
        spdlog::warn("【推流】AAC encoder drops a buffer: {} (further drops are counted only)", why);
    }
}

void AACAudioEncoder::encodeAudioData(const LiveAudioBuffer& buffer, quint64 timestamp)
{
    if (!m_ready)
        return reject("the encoder is not ready");
    if (!buffer.data || buffer.dataByteSize <= 0)
        return reject("empty buffer");
    if (buffer.numberOfChannels != m_config.numberOfChannels)
        return reject("channel count differs from the configuration");
    // Example: a stereo buffer of 4098 bytes is 1024.5 samples and is rejected.
    if (buffer.dataByteSize % m_bytesPerSample != 0)
        return reject("size is not a whole number of samples");

    gather(static_cast<const char*>(buffer.data), buffer.dataByteSize, timestamp);
    // Encoding waits for a whole batch; with two per batch, a single frame waits for the next
    // buffer.
    if (int(m_frameTimes.size()) >= m_framesPerBatch)
        encodeWholeFrames();
}

void AACAudioEncoder::gather(const char* pcm, int size, quint64 timestamp)
{
    const int frameBytes = m_frameSamples * m_bytesPerSample;
    // Bytes of the unfinished frame at the end of m_pending: the total minus the whole frames
    // already timed. Zero means this buffer starts a new frame, so its time is taken.
    int part = int(m_pending.size()) - int(m_frameTimes.size()) * frameBytes;
    if (part == 0)
        m_partTimestamp = timestamp;
    m_pending.append(pcm, size);
    // A frame starts either with the part left before this buffer or
    // inside this buffer, at the buffer's time plus the samples before it.
    int used = 0;
    // Example at 48000 Hz stereo, frameBytes 4096: a 6000-byte buffer at t=100 with part 0 records
    // 100, used becomes 4096, and the next frame's time is 100 + 1024*1000/48000 = 121; the 1904
    // bytes left wait for more.
    while (part + size - used >= frameBytes) {
        m_frameTimes.push_back(m_partTimestamp);
        used += frameBytes - part;
        part = 0;
        m_partTimestamp = timestamp + quint64(used / m_bytesPerSample) * 1000 / quint64(m_config.audioSampleRate);
    }
}

void AACAudioEncoder::encodeWholeFrames()
{
    const int frameBytes = m_frameSamples * m_bytesPerSample;
    const char* pcm = m_pending.constData();
    for (const quint64 timestamp : m_frameTimes) {
        encodeFrame(pcm, timestamp);
        pcm += frameBytes;
    }
    // Removes only the encoded whole frames; the partial tail moves to the front and keeps
    // m_partTimestamp.
    m_pending.remove(0, qsizetype(m_frameTimes.size()) * frameBytes);
    m_frameTimes.clear();
}

void AACAudioEncoder::toPlanarFloat(const char* pcm, int samples, int channels, float* const* planes)
{
    // Scales -32768..32767 to about -1.0..1.0.
    constexpr float kScale = 1.0f / 32768;
    for (int channel = 0; channel < channels; ++channel) {
        float* plane = planes[channel];
        // Interleaved input: channel c starts at byte 2*c and steps by 2*channels; qFromUnaligned
        // reads each sample in host byte order with no alignment needed.
        const char* in = pcm + 2 * channel;
        for (int i = 0; i < samples; ++i, in += 2 * channels)
            plane[i] = float(qFromUnaligned<qint16>(in)) * kScale;
    }
}

void AACAudioEncoder::encodeFrame(const char* pcm, quint64 timestamp)
{
    // Gives the frame a buffer of its own in case the codec still references the one from the
    // previous send.
    if (av_frame_make_writable(m_frame) < 0)
        return;
    toPlanarFloat(pcm, m_frameSamples, m_config.numberOfChannels, reinterpret_cast<float* const*>(m_frame->data));
    m_frame->pts = m_nextPts;
    // pts counts samples from 0; the millisecond time travels separately through m_inFlight.
    m_nextPts += m_frameSamples;
    const int rc = avcodec_send_frame(m_codec, m_frame);
    // A failed send loses this frame, and no time is queued for it.
    if (rc < 0) {
        spdlog::warn("【推流】AAC encoder: send failed: {}", avError(rc).toStdString());
        return;
    }
    m_inFlight.push_back(timestamp);
    drainPackets();
}

void AACAudioEncoder::drainPackets()
{
    while (true) {
        const int rc = avcodec_receive_packet(m_codec, m_packet);
        // EAGAIN means the codec wants more input; it holds frames back, so a frame's packet may
        // come out one or more sends later.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return;
        if (rc < 0) {
            spdlog::warn("【推流】AAC encoder: receive failed: {}", avError(rc).toStdString());
            return;
        }
        LiveAudioFrame frame;
        frame.data = QByteArray(reinterpret_cast<const char*>(m_packet->data), m_packet->size);
        // Packets leave in the order frames went in (the first one holds
        // the priming samples), so each takes the oldest time in flight.
        frame.timestamp = m_inFlight.empty() ? 0 : m_inFlight.front();
        if (!m_inFlight.empty())
            m_inFlight.pop_front();
        av_packet_unref(m_packet);
        // Empty packets are not passed on.
        if (m_delegate && !frame.data.isEmpty())
            m_delegate->audioEncoderOutput(frame);
    }
}
