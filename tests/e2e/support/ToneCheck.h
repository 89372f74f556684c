#pragma once
// What a recorded WAV file holds: how much of it is sound, and the
// frequency with the most power in it (Goertzel, 10 Hz steps).
#include <QString>

#include <vector>

namespace e2etest {

struct ToneReport {
    bool readable = false;
    double seconds = 0;
    // Time in 20 ms blocks whose peak is above the silence threshold.
    double soundSeconds = 0;
    // Over the sound blocks; 0 without sound.
    double peakHz = 0;
};

ToneReport analyseWav(const QString& path);

// The frequency from 100 to 5000 Hz, in 10 Hz steps, with the most power
// over mono samples at 48 kHz.
double peakFrequency(const std::vector<qint16>& samples);

} // namespace e2etest
