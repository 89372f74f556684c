#include "realtime/publisher/AACAudioEncoder.h"
#include "realtime/publisher/FlvTags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct Collector : LiveAudioEncodingDelegate {
    QList<LiveAudioFrame> frames;
    void audioEncoderOutput(const LiveAudioFrame& frame) override { frames.append(frame); }
};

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
    encoder.encodeAudioData(LiveAudioBuffer{channels, int(pcm.size()), pcm.constData()}, timestamp);
}

} // namespace

TEST(AACAudioEncoderTest, EncoderIsAacLcStereo48k)
{
    AACAudioEncoder encoder(LiveAudioConfiguration{});
    ASSERT_TRUE(encoder.isReady());
    EXPECT_EQ(encoder.frameSamples(), 1024);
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
        stamps.push_back(quint64(i) * 1024 * 1000 / 48000);
        encode(encoder, tone(1024, position), stamps.back());
    }
    // The encoder holds one frame back: 20 in, 19 out.
    ASSERT_EQ(out.frames.size(), 19);
    for (int i = 0; i < out.frames.size(); ++i) {
        EXPECT_EQ(out.frames[i].timestamp, stamps[std::size_t(i)]);
        EXPECT_FALSE(out.frames[i].data.isEmpty());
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
    EXPECT_EQ(out.frames.size(), 50 * 960 / 1024 - 1);
    for (int i = 1; i < out.frames.size(); ++i) {
        EXPECT_GE(out.frames[i].timestamp, out.frames[i - 1].timestamp);
        EXPECT_NEAR(double(out.frames[i].timestamp), i * 1024 * 1000.0 / 48000, 2.0);
    }
}

TEST(AACAudioEncoderTest, UnusableBuffersAreDroppedAndCounted)
{
    AACAudioEncoder encoder(LiveAudioConfiguration{});
    Collector out;
    encoder.setDelegate(&out);
    const QByteArray pcm(4096, '\0');
    encode(encoder, pcm, 0, 1);
    encode(encoder, pcm.left(4095), 0);
    encode(encoder, QByteArray(), 0);
    encoder.encodeAudioData(LiveAudioBuffer{2, 4096, nullptr}, 0);
    EXPECT_EQ(encoder.rejectedBuffers(), 4u);
    EXPECT_TRUE(out.frames.isEmpty());
}
