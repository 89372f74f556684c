/*
 * Reads a WAV file as 16-bit samples at 48 kHz and keeps only the first channel. It drops every 20
 * ms block whose loudest sample is below the silence threshold, then reports the file's length,
 * the length of the kept sound and the strongest frequency in that sound.
 */
#include "e2e/support/ToneCheck.h"

#include "sdk/audio/devices/VirtualDevices.h"
#include "support/ToneFrequency.h"

#include <algorithm>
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
    // Only the first 48000 samples (one second at 48 kHz) are analysed; any later sound is
    // ignored.
    return bltest::peakFrequency(samples.data(), std::min(samples.size(), kMaxAnalysed));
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
    // A frame is one sample per channel: for example, 96000 bytes of stereo give 96000 / 2 / 2 =
    // 24000 frames, which is 0.5 s.
    const std::size_t frames = std::size_t(bytes.size()) / sizeof(qint16) / std::size_t(channels);
    report.seconds = double(frames) / kRate;

    std::vector<qint16> sound;
    // A trailing part shorter than one 960-frame block is never examined, so it counts neither as
    // sound nor as silence.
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
