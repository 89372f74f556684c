#pragma once
// Sources of 16-bit stereo 48 kHz PCM, 20 ms a frame, for feeding the relay
// in tests and diagnosis: a sine tone, silence, or a WAV file. Tone and
// silence are the audio client's virtual devices; what this adds is an end,
// so that a WAV file is played once.
#include "sdk/audio/devices/VirtualDevices.h"

#include <QByteArray>
#include <QString>

namespace bmrelay {

class PcmSource {
public:
    virtual ~PcmSource() = default;
    // The next 20 ms frame (3840 bytes); empty when the source has ended.
    virtual QByteArray nextFrame() = 0;
};

class TonePcmSource final : public PcmSource {
public:
    explicit TonePcmSource(double hz, double amplitude = 0.5) : m_tone(hz, amplitude) {}
    QByteArray nextFrame() override { return m_tone.readFrame(); }

private:
    sdk::audio::devices::ToneInput m_tone;
};

class SilencePcmSource final : public PcmSource {
public:
    QByteArray nextFrame() override { return sdk::audio::devices::silentFrame(); }
};

// Plays a RIFF WAV file of 16-bit stereo 48 kHz PCM once. open() refuses
// any other file.
class WavPcmSource final : public PcmSource {
public:
    bool open(const QString& path, QString* error);
    QByteArray nextFrame() override;

private:
    QByteArray m_samples;
    qsizetype m_position = 0;
};

} // namespace bmrelay
