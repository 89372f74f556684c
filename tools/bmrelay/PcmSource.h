#pragma once
// Sources of 16-bit stereo 48 kHz PCM, 20 ms a frame, for feeding the relay
// in tests and diagnosis: a sine tone, silence, or a WAV file.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

namespace bmrelay {

class PcmSource {
public:
    virtual ~PcmSource() = default;
    // The next 20 ms frame (3840 bytes); empty when the source has ended.
    virtual QByteArray nextFrame() = 0;
};

class TonePcmSource final : public PcmSource {
public:
    explicit TonePcmSource(double hz, double amplitude = 0.5);
    QByteArray nextFrame() override;

private:
    double m_step;
    double m_amplitude;
    double m_phase = 0;
};

class SilencePcmSource final : public PcmSource {
public:
    QByteArray nextFrame() override;
};

// Plays a RIFF WAV file of 16-bit stereo 48 kHz PCM once. open() tells
// what is wrong with any other file.
class WavPcmSource final : public PcmSource {
public:
    bool open(const QString& path, QString* error);
    QByteArray nextFrame() override;

private:
    QFile m_file;
    qint64 m_remaining = 0;
};

} // namespace bmrelay
