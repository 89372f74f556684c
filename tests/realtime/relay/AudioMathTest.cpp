/*
 * Checks BMAudioMath's mixer, level and mute routines against fixed expected values and against
 * two slow reference versions defined below. The banded reference mixer sets the exact output that
 * BMAudioMath::mix must give for each class of input pair, at each position in and after a block
 * of eight, for every reachable sum, and when mixing in place. The double-based level reference
 * sets the exact decibel value BMAudioMath::level must return. Null inputs and a zero count must
 * leave the output untouched.
 */
#include "realtime/BMAudioMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// The mixer as first written, one sample at a time through its table of
// bands: the measure the faster mixer must match sample for sample.
qint16 bandedMix(qint16 a, qint16 b)
{
    // Trace for 20000 + 20000: sum 40000, band 40000 >> 15 = 1, low bits 40000 & 0x7FFF = 7232,
    // 7232 * 7 = 50624, >> 6 = 791, + 28672 = 29463. Two 16-bit inputs reach a magnitude of at
    // most 65536, so only bands 0 to 2 occur.
    static constexpr int kShift[5] = {3, 6, 9, 12, 15};
    static constexpr qint32 kBase[5] = {0, 28672, 32256, 32704, 32760};
    const qint32 sum = qint32(a) + qint32(b);
    const qint32 magnitude = std::abs(sum);
    // Each band covers 32768 of magnitude, so a magnitude of exactly 32768 starts band 1 at its
    // base value of 28672.
    const qint32 band = magnitude >> 15;
    const qint32 value = band > 4 ? 32767 : (((magnitude & 0x7FFF) * 7) >> kShift[band]) + kBase[band];
    // The sign is put back after the magnitude is shaped, so -20000 + -20000 gives -29463, the
    // mirror of the positive case.
    return qint16(sum < 0 ? -value : value);
}

// The level as first written: squares summed as doubles.
double doubleSumLevel(const std::vector<qint16>& samples)
{
    // Each square is at most 32768 * 32768 = 2^30, which still fits in qint32 before it is widened
    // to double.
    double sum = 0;
    for (const qint16 x : samples)
        sum += double(qint32(x) * qint32(x));
    // Ten times log10 of the mean square: a constant chunk of 100 has mean square 10000, giving
    // 40.
    const double value = 10.0 * std::log10(sum / double(samples.size()));
    // All-zero samples give log10(0), which is minus infinity, and this returns 0. fabs turns a
    // mean square below 1, such as one sample of 1 among zeros, into a positive value.
    return std::isinf(value) ? 0 : std::fabs(value);
}

} // namespace

// Each expected output is what bandedMix gives, for example 1000 + 0 gives 7000 >> 3 = 875, and 8
// + 0 gives 56 >> 3 = 7.
TEST(AudioMathTest, MixerSoftClipsTheSum)
{
    struct Case {
        qint16 a, b, out;
    };
    // 16384 + 16384 lands exactly on the start of band 1 and so gives its base value of 28672.
    // -32768 + -32768 is magnitude 65536, the start of band 2, giving -32256.
    const Case cases[] = {
        {20000, 20000, 29463},   {-20000, -20000, -29463}, {1000, 0, 875},      {0, 0, 0},
        {32767, 32767, 32255},   {-32768, -32768, -32256}, {16384, 16384, 28672}, {-1000, 1000, 0},
        {32767, -32768, 0},      {8, 0, 7},
    };
    for (const Case& c : cases) {
        // The output starts at 12345 so that a mix which writes nothing cannot pass for a case
        // expecting 0.
        qint16 out = 12345;
        BMAudioMath::mix(&c.a, &c.b, &out, 1);
        EXPECT_EQ(out, c.out) << c.a << " + " << c.b;
    }
}

// Each class of input pair, at every position of a block of eight and in the
// tail after the last whole block.
TEST(AudioMathTest, MixerMatchesTheBandedMixerOnEveryPairClass)
{
    struct Case {
        const char* name;
        qint16 a, b;
    };
    // The "band" cases put the sum at 32767, 32768 and 32769, and their negatives, where the band
    // index changes.
    const Case cases[] = {
        {"both zero", 0, 0},
        {"small positive", 123, 456},
        {"small negative", -123, -456},
        {"opposite signs", 30000, -29999},
        {"sum just below a band", 16383, 16384},
        {"sum exactly a band", 16384, 16384},
        {"sum just above a band", 16384, 16385},
        {"negative sum exactly a band", -16384, -16384},
        {"negative sum just beyond a band", -16384, -16385},
        {"largest positive", 32767, 32767},
        {"largest negative", -32768, -32768},
        {"largest against smallest", 32767, -32768},
        {"one full, one silent", -32768, 0},
    };
    for (const Case& c : cases) {
        // Lengths 1, 7, 8, 9 and 17 give a tail alone, one short of a block, exactly one block, a
        // block plus a one-sample tail, and two blocks plus a tail.
        for (int n : {1, 7, 8, 9, 17}) {
            for (int at = 0; at < n; ++at) {
                const auto size = static_cast<std::size_t>(n);
                // Every other position holds 1 and -2, so a value leaking into a neighbouring slot
                // shows up as a mismatch.
                std::vector<qint16> a(size, 1), b(size, -2), out(size, 12345);
                a[std::size_t(at)] = c.a;
                b[std::size_t(at)] = c.b;
                BMAudioMath::mix(a.data(), b.data(), out.data(), n);
                ASSERT_EQ(out[std::size_t(at)], bandedMix(c.a, c.b)) << c.name << ", n " << n << ", at " << at;
                if (at != 0) {
                    // Slot 0 still holds the ordinary pair, so it must come out as bandedMix(1,
                    // -2) regardless of the case written at another slot.
                    ASSERT_EQ(out[0], bandedMix(1, -2)) << c.name;
                }
            }
        }
    }
}

// Every possible sum, -65536 to 65534, through whole blocks and the tail, and
// mixed in place as the relay may do.
TEST(AudioMathTest, MixerMatchesTheBandedMixerOnEverySum)
{
    std::vector<qint16> a, b;
    // Integer division truncates toward zero, so -65535 splits into -32767 and -32768, and 65534
    // splits into 32767 and 32767. Every pair stays inside qint16.
    for (qint32 sum = -65536; sum <= 65534; ++sum) {
        const qint32 half = sum / 2;
        a.push_back(qint16(half));
        b.push_back(qint16(sum - half));
    }
    a.push_back(5); // a tail shorter than a block
    b.push_back(-3);
    std::vector<qint16> out(a.size());
    BMAudioMath::mix(a.data(), b.data(), out.data(), int(a.size()));
    // Mixing into the same buffer as input a must give the same result as mixing into a separate
    // buffer.
    std::vector<qint16> inPlace = a;
    BMAudioMath::mix(inPlace.data(), b.data(), inPlace.data(), int(a.size()));
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(out[i], bandedMix(a[i], b[i])) << a[i] << " + " << b[i];
        ASSERT_EQ(inPlace[i], out[i]) << a[i] << " + " << b[i];
    }
}

// A null input on either side, or a count of zero, must leave both output samples at 7. A null
// output must simply return.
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
    // A constant 1 has mean square 1 and so 0 dB. A constant 1000 has mean square 10^6, giving 60
    // dB.
    const Case cases[] = {{0, 0}, {1, 0}, {100, 40}, {-100, 40}, {1000, 60}};
    for (const Case& c : cases) {
        const std::vector<qint16> chunk(2048, c.sample);
        EXPECT_NEAR(BMAudioMath::level(chunk.data(), int(chunk.size())), c.level, 1e-9) << c.sample;
    }
    const std::vector<qint16> loud(2048, -32768);
    // -32768 squares to 2^30, so the level is 10 * log10(2^30), which is 20 * log10(32768), about
    // 90.3.
    EXPECT_NEAR(BMAudioMath::level(loud.data(), 2048), 20 * std::log10(32768.0), 1e-9);
    // A null sample pointer yields 0 instead of reading memory.
    EXPECT_EQ(BMAudioMath::level(nullptr, 2048), 0);
}

TEST(AudioMathTest, LevelMatchesADoubleSumOfSquares)
{
    // The fixed seed makes the noise, and so any failure, repeat from run to run.
    std::mt19937 random(29);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    // The sizes fall around a block of eight and around a 2048-sample chunk, with short tails.
    for (int n : {1, 7, 8, 15, 2048, 2051}) {
        std::vector<qint16> noise(static_cast<std::size_t>(n));
        for (qint16& x : noise)
            x = qint16(sample(random));
        // This is an exact comparison, not EXPECT_NEAR, so the fast level must produce the very
        // same double as the reference.
        EXPECT_EQ(BMAudioMath::level(noise.data(), n), doubleSumLevel(noise)) << n;
        const std::vector<qint16> loudest(std::size_t(n), -32768);
        // At n = 2051, the sum of squares reaches 2051 * 2^30, which is beyond any 32-bit
        // accumulator. This case checks that the sum keeps its full value.
        EXPECT_EQ(BMAudioMath::level(loudest.data(), n), doubleSumLevel(loudest)) << n;
    }
}

TEST(AudioMathTest, MuteMeansEverySampleZero)
{
    std::vector<qint16> chunk(2048, 0);
    EXPECT_TRUE(BMAudioMath::isMute(chunk.data(), 2048));
    // Only the final sample is changed, so a scan that stops before the end would still report
    // mute.
    chunk[2047] = 1;
    EXPECT_FALSE(BMAudioMath::isMute(chunk.data(), 2048));
}
