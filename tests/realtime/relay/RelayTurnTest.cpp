/*
 * Drives BMRelayTurn::run with microphone and playout buffers and checks each turn's result:
 * whether it stays idle, the chunk it yields, the measured levels and the pending byte counts.
 * Microphone bytes build up across turns until a whole 2048-sample chunk can be cut. The first two
 * flags ask for levels and the last for a chunk, so levels can be measured while nothing is
 * published.
 */
#include "realtime/BMRelayTurn.h"

#include "realtime/BMAudioMath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// Builds count native-endian 16-bit samples, 2 bytes each.
QByteArray samples(int count, qint16 value)
{
    const std::vector<qint16> data(std::size_t(count), value);
    return QByteArray(reinterpret_cast<const char*>(data.data()), count * 2);
}
// Copies through memcpy so the chunk pointer needs no 2-byte alignment.
qint16 sampleAt(const char* chunk, int index)
{
    qint16 value;
    std::memcpy(&value, chunk + 2 * index, 2);
    return value;
}
} // namespace

TEST(RelayTurnTest, MicrophoneChunkIsCutOnceWholeAndTheRestStaysPending)
{
    BMRelayTurn turn;
    const QByteArray mic = samples(500, 100); // 1000 bytes
    // Each turn adds 1000 bytes, and four turns hold 4000, short of the 4096 bytes a chunk needs.
    for (int i = 1; i <= 4; ++i) {
        const auto result = turn.run(&mic, nullptr, true, true, true);
        EXPECT_TRUE(result.idle) << "turn " << i;
        EXPECT_EQ(result.chunk, nullptr);
        EXPECT_FALSE(result.micLevel.has_value());
    }
    const auto fifth = turn.run(&mic, nullptr, true, true, true);
    EXPECT_FALSE(fifth.idle);
    // The fifth turn holds 5000 bytes: one 4096-byte chunk is cut, and 5000 - 4096 = 904 bytes
    // stay pending.
    EXPECT_EQ(turn.micPendingBytes(), 904);
    ASSERT_TRUE(fifth.micLevel.has_value());
    // A constant 100 gives 10 * log10(100 * 100) = 40.
    EXPECT_NEAR(*fifth.micLevel, 40, 1e-9);
    // No playout: the mic chunk goes out alone.
    ASSERT_NE(fifth.chunk, nullptr);
    EXPECT_EQ(sampleAt(fifth.chunk, 0), 100);
    EXPECT_EQ(sampleAt(fifth.chunk, 2047), 100);
}

TEST(RelayTurnTest, WholePlayoutChunkIsMixedIn)
{
    BMRelayTurn turn;
    const QByteArray mic = samples(2048, 20000);
    const QByteArray speaker = samples(2048, 20000);
    const auto result = turn.run(&mic, &speaker, true, true, true);
    ASSERT_NE(result.chunk, nullptr);
    // Summed, the two 20000 signals would pass 32767, but the mix gives 29463 instead of a wrapped
    // or clipped value.
    EXPECT_EQ(sampleAt(result.chunk, 0), 29463);
    EXPECT_EQ(sampleAt(result.chunk, 2047), 29463);
    ASSERT_TRUE(result.speakerLevel.has_value());
    EXPECT_NEAR(*result.speakerLevel, 10 * std::log10(20000.0 * 20000.0), 1e-9);
}

TEST(RelayTurnTest, LevelsAreMeasuredWithoutPublishingAndOnlyWhenAsked)
{
    BMRelayTurn turn;
    const QByteArray mic = samples(2048, 100);
    const QByteArray speaker = samples(2048, 1000);
    const auto measured = turn.run(&mic, &speaker, true, true, false);
    EXPECT_EQ(measured.chunk, nullptr);
    EXPECT_NEAR(measured.micLevel.value_or(-1), 40, 1e-9);
    // A constant 1000 gives 10 * log10(1000 * 1000) = 60.
    EXPECT_NEAR(measured.speakerLevel.value_or(-1), 60, 1e-9);
    const auto unasked = turn.run(&mic, &speaker, false, false, false);
    EXPECT_FALSE(unasked.micLevel.has_value());
    EXPECT_FALSE(unasked.speakerLevel.has_value());
    EXPECT_EQ(turn.speakerPendingBytes(), 0);
}

TEST(RelayTurnTest, PlayoutWithoutMicrophoneDoesNotGrowWithoutEnd)
{
    BMRelayTurn turn;
    // Each turn adds 3840 bytes and, with no microphone, nothing is cut, so only the cap keeps 500
    // turns from piling up.
    const QByteArray speaker = samples(1920, 5); // one 20 ms stereo frame
    for (int i = 0; i < 500; ++i)
        EXPECT_TRUE(turn.run(nullptr, &speaker, true, true, true).idle);
    EXPECT_LE(turn.speakerPendingBytes(), BMRelayTurn::kMaxPendingBytes);
    // Whole 4-byte stereo frames are dropped, never part of one.
    EXPECT_EQ(turn.speakerPendingBytes() % 4, 0);
    EXPECT_GT(turn.droppedPendingBytes(), 0u);
}
