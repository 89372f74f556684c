#pragma once
// Virtual audio devices: a sine tone, silence or a WAV file in; a WAV file
// or nothing out. They keep no time of their own: the client asks for one
// frame per 20 ms tick.
#include "sdk/audio/devices/AudioDevice.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <functional>

namespace sdk::audio::devices {

class SilenceInput final : public AudioInput {
public:
    bool start() override { return true; }
    void stop() override {}
    QByteArray readFrame() override { return silentFrame(); }
};

// The same sine on both channels.
class ToneInput final : public AudioInput {
public:
    explicit ToneInput(double frequencyHz = 440.0, double amplitude = 0.5);
    bool start() override { return true; }
    void stop() override {}
    QByteArray readFrame() override;

private:
    double m_step;
    double m_amplitude;
    double m_phase = 0;
};

// 16-bit PCM at 48000 Hz, mono (played on both channels) or stereo; other
// formats do not start. At the end it loops or goes silent.
class WavFileInput final : public AudioInput {
public:
    explicit WavFileInput(QString path, bool loop = true);
    bool start() override;
    void stop() override {}
    QByteArray readFrame() override;

private:
    QString m_path;
    bool m_loop;
    int m_channels = 2;
    QByteArray m_samples;
    qsizetype m_position = 0;
};

class NullOutput final : public AudioOutput {
public:
    bool start() override { return true; }
    void stop() override {}
    void writeFrame(const QByteArray&) override {}
};

// Writes 16-bit stereo 48000 Hz; the header's sizes are right after every
// frame, so the file can be read while it grows.
class WavFileOutput final : public AudioOutput {
public:
    explicit WavFileOutput(QString path);
    ~WavFileOutput() override;
    bool start() override;
    void stop() override;
    void writeFrame(const QByteArray& frame) override;

    qint64 framesWritten() const { return m_frames; }

private:
    void writeHeader(quint32 dataBytes);

    QFile m_file;
    std::atomic<qint64> m_frames{0};
    quint32 m_dataBytes = 0;
};

// Makes devices through two functions; either may be null (no device).
class VirtualDeviceFactory final : public AudioDeviceFactory {
public:
    using MakeInput = std::function<std::unique_ptr<AudioInput>()>;
    using MakeOutput = std::function<std::unique_ptr<AudioOutput>()>;

    VirtualDeviceFactory(MakeInput input, MakeOutput output);
    std::unique_ptr<AudioInput> createInput() override;
    std::unique_ptr<AudioOutput> createOutput() override;

private:
    MakeInput m_input;
    MakeOutput m_output;
};

// Reads a WAV file of 16-bit PCM into interleaved samples; false when it is
// not one (or not at 48000 Hz). For tests and the WAV input.
bool readWavFile(const QString& path, QByteArray* samples, int* channels);

} // namespace sdk::audio::devices
