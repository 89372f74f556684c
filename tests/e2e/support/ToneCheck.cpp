#include "e2e/support/ToneCheck.h"

#include "sdk/audio/devices/VirtualDevices.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace e2etest {

namespace {
constexpr int kRate = 48000;
constexpr int kBlock = kRate / 50; // 20 ms
constexpr int kSilencePeak = 200;
// Enough for a 10 Hz resolution; more adds time, not certainty.
constexpr std::size_t kMaxAnalysed = kRate;
} // namespace

double peakFrequency(const std::vector<qint16>& samples)
{
    const std::size_t n = std::min(samples.size(), kMaxAnalysed);
    double bestHz = 0;
    double bestPower = -1;
    for (int hz = 100; hz <= 5000; hz += 10) {
        const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / kRate);
        double s1 = 0, s2 = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double s0 = samples[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            bestHz = hz;
        }
    }
    return bestHz;
}

ToneReport analyseWav(const QString& path)
{
    ToneReport report;
    QByteArray bytes;
    int channels = 0;
    if (!sdk::audio::devices::readWavFile(path, &bytes, &channels) || channels < 1)
        return report;
    report.readable = true;
    const auto* interleaved = reinterpret_cast<const qint16*>(bytes.constData());
    const std::size_t frames = std::size_t(bytes.size()) / sizeof(qint16) / std::size_t(channels);
    report.seconds = double(frames) / kRate;

    std::vector<qint16> sound;
    for (std::size_t start = 0; start + kBlock <= frames; start += kBlock) {
        int peak = 0;
        for (std::size_t i = start; i < start + kBlock; ++i)
            peak = std::max(peak, std::abs(int(interleaved[i * std::size_t(channels)])));
        if (peak < kSilencePeak)
            continue;
        for (std::size_t i = start; i < start + kBlock; ++i)
            sound.push_back(interleaved[i * std::size_t(channels)]);
    }
    report.soundSeconds = double(sound.size()) / kRate;
    if (!sound.empty())
        report.peakHz = peakFrequency(sound);
    return report;
}

} // namespace e2etest
