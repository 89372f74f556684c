#pragma once
// The frequency with the most power in a stretch of mono 48 kHz samples:
// the audio tests check that a tone came through by looking for it here.
#include <QtGlobal>

#include <cstddef>

namespace bltest {

// Goertzel over 100 to 5000 Hz in 10 Hz steps.
double peakFrequency(const qint16* samples, std::size_t count);

} // namespace bltest
