/*
 * Drives AACAudioEncoder with interleaved stereo 16-bit PCM cut from a continuous 1 kHz tone and
 * collects its frames through a delegate. The checks cover the frame size and AudioSpecificConfig,
 * and how whole and partial buffers are gathered into 1024-sample frames stamped from their buffer
 * times. They also cover the frame held back at the start, byte-identical output across buffer
 * sizes and batch sizes, and the rejection of unusable buffers. Finally, toPlanarFloat is compared
 * against libswresample value by value.
 */
#include "realtime/publisher/AACAudioEncoder.h"
#include "realtime/publisher/FlvTags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {

struct Collector : LiveAudioEncodingDelegate {
    QList<LiveAudioFrame> frames;
    void audioEncoderOutput(const LiveAudioFrame& frame) override { frames.append(frame); }
};

// Builds samples stereo pairs of a 1 kHz sine at 48 kHz with peak 12000, both channels equal.
// position carries across calls so consecutive buffers continue the wave without a phase jump. The
// result is samples * 4 bytes, e.g. 1024 samples give 4096.
QByteArray tone(int samples, int& position)
{
    std::vector<qint16> pcm(std::size_t(samples) * 2);
    for (int i = 0; i < samples; ++i, ++position) {
        const auto value = qint16(std::lround(std::sin(2 * std::numbers::pi * 1000 * position / 48000.0) * 12000));
        pcm[std::size_t(2 * i)] = value;
        pcm[std::size_t(2 * i + 1)] = value;
    }
    return QByteArray(reinterpret_cast<const char*>(pcm.data()), int(pcm.size() * 2));
}

void encode(AACAudioEncoder& encoder, const QByteArray& pcm, quint64 timestamp, int channels = 2)
{
    // The buffer size passed on is the byte count, not the sample count.
    encoder.encodeAudioData(LiveAudioBuffer{channels, int(pcm.size()), pcm.constData()}, timestamp);
}

} // namespace

TEST(AACAudioEncoderTest, EncoderIsAacLcStereo48k)
{
    AACAudioEncoder encoder(LiveAudioConfiguration{});
    ASSERT_TRUE(encoder.isReady());
    EXPECT_EQ(encoder.frameSamples(), 1024);
    // startsWith lets extradata carry more bytes after the config.
    EXPECT_TRUE(encoder.extradata().startsWith(FlvTags::audioSpecificConfig(48000, 2)));
}

TEST(AACAudioEncoderTest, FramesCarryTheirPcmTimeSoTheFirstIsZero)
{
    AACAudioEncoder encoder(LiveAudioConfiguration{});
    Collector out;
    encoder.setDelegate(&out);
    int position = 0;
    std::vector<quint64> stamps;
    for (int i = 0; i < 20; ++i) {
        // Integer division truncates, so buffer 1 is stamped 21 ms (21.33) and buffer 2 is stamped
        // 42 ms.
        stamps.push_back(quint64(i) * 1024 * 1000 / 48000);
        encode(encoder, tone(1024, position), stamps.back());
    }
    // The encoder holds one frame back: 20 in, 19 out.
    ASSERT_EQ(out.frames.size(), 19);
    for (int i = 0; i < out.frames.size(); ++i) {
        EXPECT_EQ(out.frames[i].timestamp, stamps[std::size_t(i)]);
        EXPECT_FALSE(out.frames[i].data.isEmpty());
        // 0xFF would begin an ADTS sync word, so output must be raw AAC.
        EXPECT_NE(quint8(out.frames[i].data[0]), 0xFF) << "no ADTS header";
    }
}

TEST(AACAudioEncoderTest, BuffersOfOtherSizesAreGatheredIntoFrames)
{
    AACAudioEncoder encoder(LiveAudioConfiguration{});
    Collector out;
    encoder.setDelegate(&out);
    int position = 0;
    for (int i = 0; i < 50; ++i) // 20 ms buffers
        encode(encoder, tone(960, position), quint64(i) * 20);
    // 50 buffers of 960 samples make 48000 samples, which fill 46 whole frames with 896 samples
    // left over; minus the held frame, that gives 45.
    EXPECT_EQ(out.frames.size(), 50 * 960 / 1024 - 1);
    for (int i = 1; i < out.frames.size(); ++i) {
        EXPECT_GE(out.frames[i].timestamp, out.frames[i - 1].timestamp);
        // Frame i starts at sample i * 1024, about 21.33 ms apart, while stamps come from the 20
        // ms buffer grid plus a truncated offset; the 2 ms tolerance absorbs that difference.
        EXPECT_NEAR(double(out.frames[i].timestamp), i * 1024 * 1000.0 / 48000, 2.0);
    }
}

TEST(AACAudioEncoderTest, UnusableBuffersAreDroppedAndCounted)
{
    AACAudioEncoder encoder(LiveAudioConfiguration{});
    Collector out;
    encoder.setDelegate(&out);
    const QByteArray pcm(4096, '\0');
    // There are four distinct rejects: one channel, 4095 bytes (not a whole 4-byte stereo pair),
    // no bytes, and a null pointer with a nonzero size.
    encode(encoder, pcm, 0, 1);
    encode(encoder, pcm.left(4095), 0);
    encode(encoder, QByteArray(), 0);
    encoder.encodeAudioData(LiveAudioBuffer{2, 4096, nullptr}, 0);
    EXPECT_EQ(encoder.rejectedBuffers(), 4u);
    EXPECT_TRUE(out.frames.isEmpty());
}

// The encoder gets what libswresample gave it: each sample over 32768,
// channels split into their own planes, from any byte alignment.
TEST(AACAudioEncoderTest, SamplesBecomePlanarFloatsOverFullScale)
{
    struct Case {
        qint16 left, right;
        float leftOut, rightOut;
    };
    const Case cases[] = {
        {0, 0, 0.0f, 0.0f},
        {-32768, 32767, -1.0f, 32767.0f / 32768},
        {1, -1, 1.0f / 32768, -1.0f / 32768},
        {12000, -20000, 12000.0f / 32768, -20000.0f / 32768},
    };
    const int samples = int(std::size(cases));
    // The second pass starts the samples one byte past the array's data, so each 16-bit read lands
    // at an odd address.
    for (const int misalignment : {0, 1}) {
        QByteArray pcm(misalignment, '\0');
        for (const Case& c : cases) {
            pcm.append(reinterpret_cast<const char*>(&c.left), 2);
            pcm.append(reinterpret_cast<const char*>(&c.right), 2);
        }
        std::vector<float> left(samples), right(samples);
        float* planes[] = {left.data(), right.data()};
        AACAudioEncoder::toPlanarFloat(pcm.constData() + misalignment, samples, 2, planes);
        for (int i = 0; i < samples; ++i) {
            EXPECT_EQ(left[std::size_t(i)], cases[i].leftOut) << "sample " << i;
            EXPECT_EQ(right[std::size_t(i)], cases[i].rightOut) << "sample " << i;
        }
    }
}

// Partial frames are gathered, whole ones encoded a batch at a time: the
// same PCM gives the same AAC bytes whichever way it comes.
TEST(AACAudioEncoderTest, BufferSizesAndBatchesDoNotChangeTheEncodedBytes)
{
    int position = 0;
    // Twelve frames of PCM make 49152 bytes.
    const QByteArray pcm = tone(1024 * 12, position);
    struct Way {
        int bufferBytes;
        int framesPerBatch;
    };
    // 3840 bytes hold 960 samples, and 3 * 4096 + 4 holds three frames plus one stereo pair, so
    // frame boundaries fall inside buffers. mid leaves the last of those slices shorter, at 12276
    // bytes.
    const Way ways[] = {{4096, 1}, {3840, 1}, {3 * 4096 + 4, 1}, {4096, 2}, {3840, 2}, {3 * 4096 + 4, 2}, {4096, 3}};
    QList<QByteArray> first;
    for (const Way& way : ways) {
        AACAudioEncoder encoder(LiveAudioConfiguration{}, way.framesPerBatch);
        Collector out;
        encoder.setDelegate(&out);
        for (qsizetype at = 0; at < pcm.size(); at += way.bufferBytes)
            encode(encoder, pcm.mid(at, way.bufferBytes), 0);
        QList<QByteArray> encoded;
        for (const LiveAudioFrame& frame : out.frames)
            encoded.append(frame.data);
        if (first.isEmpty())
            first = encoded;
        // The first way sets the reference, which must hold 11 frames: 12 go in and one is held
        // back.
        ASSERT_EQ(first.size(), 11);
        EXPECT_EQ(encoded, first) << way.bufferBytes << " bytes a buffer, " << way.framesPerBatch << " frames a batch";
    }
}

// Frames wait until their batch is whole and then come out together, each
// with the time of the buffer it was made from, however irregular.
TEST(AACAudioEncoderTest, BatchedFramesComeOutTogetherWithTheirOwnTimes)
{
    AACAudioEncoder encoder(LiveAudioConfiguration{}, 2);
    ASSERT_EQ(encoder.framesPerBatch(), 2);
    Collector out;
    encoder.setDelegate(&out);
    int position = 0;
    const quint64 stamps[] = {0, 25, 40, 66, 85, 110};
    const qsizetype outAfter[] = {0, 1, 1, 3, 3, 5}; // the encoder holds the first frame back
    // With two frames a batch, buffer 1 completes a batch, so two frames are encoded and one comes
    // out; buffer 3 completes the next, so three are out; buffer 5 brings the total to five.
    for (std::size_t i = 0; i < std::size(stamps); ++i) {
        encode(encoder, tone(1024, position), stamps[i]);
        EXPECT_EQ(out.frames.size(), outAfter[i]) << "after buffer " << i;
    }
    for (int i = 0; i < out.frames.size(); ++i)
        EXPECT_EQ(out.frames[i].timestamp, stamps[i]) << "frame " << i;
}

// A frame that starts inside a buffer is stamped with the buffer's time
// plus the samples before it.
TEST(AACAudioEncoderTest, AFrameStartingInsideABufferTakesItsShareOfTheBuffersTime)
{
    AACAudioEncoder encoder(LiveAudioConfiguration{}, 2);
    Collector out;
    encoder.setDelegate(&out);
    int position = 0;
    const struct {
        int samples;
        quint64 timestamp;
    } buffers[] = {{512, 1000}, {2048, 2000}, {1024, 3000}, {1536, 4000}};
    for (const auto& buffer : buffers)
        encode(encoder, tone(buffer.samples, position), buffer.timestamp);
    // Five frames start at 1000, 2000 + 512 / 48, 2000 + 1536 / 48,
    // 3000 + 512 / 48 and 4000 + 512 / 48 ms; the encoder holds the last back.
    QList<quint64> stamps;
    for (const LiveAudioFrame& frame : out.frames)
        stamps.append(frame.timestamp);
    // Offsets are truncated to whole ms: 512 / 48 = 10.67 becomes 10, while 1536 / 48 is exactly
    // 32.
    EXPECT_EQ(stamps, (QList<quint64>{1000, 2010, 2032, 3010}));
}

// Every 16-bit value converts as libswresample converts it.
TEST(AACAudioEncoderTest, ConversionMatchesLibswresampleForEveryValue)
{
    constexpr int kSamples = 65536;
    std::vector<qint16> pcm(2 * kSamples);
    for (int i = 0; i < kSamples; ++i) {
        // Left runs upward through every value and right runs downward, so swapped or misordered
        // planes would differ.
        pcm[std::size_t(2 * i)] = qint16(i - 32768);
        pcm[std::size_t(2 * i + 1)] = qint16(32767 - i);
    }
    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, 2);
    SwrContext* swr = nullptr;
    // Both sides use the same rate, so swr only changes the format, from interleaved S16 to planar
    // float.
    ASSERT_GE(swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLTP, 48000, &stereo, AV_SAMPLE_FMT_S16, 48000, 0,
                                  nullptr),
              0);
    ASSERT_GE(swr_init(swr), 0);
    std::vector<float> expected[2] = {std::vector<float>(kSamples), std::vector<float>(kSamples)};
    uint8_t* out[] = {reinterpret_cast<uint8_t*>(expected[0].data()), reinterpret_cast<uint8_t*>(expected[1].data())};
    const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(pcm.data())};
    EXPECT_EQ(swr_convert(swr, out, kSamples, in, kSamples), kSamples);
    swr_free(&swr);

    std::vector<float> actual[2] = {std::vector<float>(kSamples), std::vector<float>(kSamples)};
    float* planes[] = {actual[0].data(), actual[1].data()};
    AACAudioEncoder::toPlanarFloat(reinterpret_cast<const char*>(pcm.data()), kSamples, 2, planes);
    // Vector equality compares floats with ==, so each must match libswresample exactly, not
    // merely closely.
    EXPECT_EQ(actual[0], expected[0]);
    EXPECT_EQ(actual[1], expected[1]);
}
