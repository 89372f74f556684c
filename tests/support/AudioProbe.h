#pragma once
// What ffprobe reads of a recording's first stream: the codec, sample rate,
// channels, the length and the bit rate. Empty fields when ffprobe is missing or cannot
// read it.
#include <QByteArray>
#include <QString>

namespace bltest {

struct AudioProbe {
    QString codec;
    int sampleRate = 0;
    int channels = 0;
    double duration = 0;
    int bitRate = 0; // the stream's bits a second; 0 when ffprobe gives none
};

// The bytes are written to a temporary file first.
AudioProbe probeAudio(const QByteArray& bytes);
AudioProbe probeAudioFile(const QString& path);

} // namespace bltest
