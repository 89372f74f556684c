#include "realtime/BMAudioMath.h"

#include <gtest/gtest.h>

#include <vector>

TEST(AudioMathTest, MixerSoftClipsTheSum)
{
    struct Case {
        qint16 a, b, out;
    };
    const Case cases[] = {
        {20000, 20000, 29463},   {-20000, -20000, -29463}, {1000, 0, 875},      {0, 0, 0},
        {32767, 32767, 32255},   {-32768, -32768, -32256}, {16384, 16384, 28672}, {-1000, 1000, 0},
        {32767, -32768, 0},      {8, 0, 7},
    };
    for (const Case& c : cases) {
        qint16 out = 12345;
        BMAudioMath::mix(&c.a, &c.b, &out, 1);
        EXPECT_EQ(out, c.out) << c.a << " + " << c.b;
    }
}

TEST(AudioMathTest, MixerWritesNothingWithoutInputOrSamples)
{
    const qint16 a[2] = {100, 100};
    qint16 out[2] = {7, 7};
    BMAudioMath::mix(a, nullptr, out, 2);
    BMAudioMath::mix(nullptr, a, out, 2);
    BMAudioMath::mix(a, a, out, 0);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 7);
    BMAudioMath::mix(a, a, nullptr, 2); // no crash
}

TEST(AudioMathTest, LevelOfAChunk)
{
    struct Case {
        qint16 sample;
        double level;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {100, 40}, {-100, 40}, {1000, 60}};
    for (const Case& c : cases) {
        const std::vector<qint16> chunk(2048, c.sample);
        EXPECT_NEAR(BMAudioMath::level(chunk.data(), int(chunk.size())), c.level, 1e-9) << c.sample;
    }
    const std::vector<qint16> loud(2048, -32768);
    EXPECT_NEAR(BMAudioMath::level(loud.data(), 2048), 20 * std::log10(32768.0), 1e-9);
    EXPECT_EQ(BMAudioMath::level(nullptr, 2048), 0);
}

TEST(AudioMathTest, MuteMeansEverySampleZero)
{
    std::vector<qint16> chunk(2048, 0);
    EXPECT_TRUE(BMAudioMath::isMute(chunk.data(), 2048));
    chunk[2047] = 1;
    EXPECT_FALSE(BMAudioMath::isMute(chunk.data(), 2048));
}
