/*
 * Finds the strongest tone in recorded audio. decodeMono runs ffmpeg to turn a recording into raw
 * mono 16-bit samples at 48 kHz. peakFrequency tries each candidate frequency with the Goertzel
 * recurrence and keeps the one with the most power. The rate in peakFrequency has to match the -ar
 * value passed to ffmpeg.
 */
#include "support/ToneFrequency.h"

#include <QProcess>

#include <cmath>
#include <cstring>
#include <numbers>

namespace bltest {

double peakFrequency(const qint16* samples, std::size_t count)
{
    constexpr double kRate = 48000;
    double bestHz = 0;
    double bestPower = -1;
    for (int hz = 100; hz <= 5000; hz += 10) {
        const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / kRate);
        double s1 = 0, s2 = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double s0 = samples[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // This is the squared magnitude at hz, taken from the last two states. On a tie the lower
        // frequency wins, because only a strictly greater power replaces the best.
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            bestHz = hz;
        }
    }
    return bestHz;
}

std::vector<qint16> decodeMono(const QString& file)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                                            QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ac"),
                                            QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("48000"),
                                            QStringLiteral("-")});
    ffmpeg.waitForFinished(60000);
    const QByteArray pcm = ffmpeg.readAllStandardOutput();
    // The integer division drops an odd trailing byte of output.
    std::vector<qint16> samples(std::size_t(pcm.size()) / sizeof(qint16));
    std::memcpy(samples.data(), pcm.constData(), samples.size() * sizeof(qint16));
    return samples;
}

} // namespace bltest
