#pragma once
// The frequency with the most power in a stretch of mono 48 kHz samples:
// the audio tests check that a tone came through by looking for it here.
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <vector>

namespace bltest {

// Goertzel over 100 to 5000 Hz in 10 Hz steps.
double peakFrequency(const qint16* samples, std::size_t count);

// The audio of a recording (any format ffmpeg reads) as mono 16-bit samples
// at 48 kHz; empty when it cannot be decoded.
std::vector<qint16> decodeMono(const QString& file);

} // namespace bltest
