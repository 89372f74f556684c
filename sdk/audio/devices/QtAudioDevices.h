#pragma once
// The machine's sound devices (PulseAudio) through Qt Multimedia: the
// default input and output at 48000 Hz, 2 channels, 16 bit. The input is
// read as it fills; the output takes a frame when it has room for one and
// drops it otherwise, so a slow device never backs up the room's audio.
#include "sdk/audio/devices/AudioDevice.h"

#include <QString>

class QAudioSink;
class QAudioSource;
class QIODevice;

namespace sdk::audio::devices {

class QtAudioInput final : public AudioInput {
public:
    QtAudioInput();
    ~QtAudioInput() override;
    bool start() override;
    void stop() override;
    QByteArray readFrame() override;

private:
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_io = nullptr;
    QByteArray m_pending;
};

class QtAudioOutput final : public AudioOutput {
public:
    QtAudioOutput();
    ~QtAudioOutput() override;
    bool start() override;
    void stop() override;
    void writeFrame(const QByteArray& frame) override;

private:
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice* m_io = nullptr;
};

class QtAudioDeviceFactory final : public AudioDeviceFactory {
public:
    std::unique_ptr<AudioInput> createInput() override;
    std::unique_ptr<AudioOutput> createOutput() override;
};

// Devices chosen by text, for programs and scripts:
//   input:  "pulse" (default), "silence", "tone" or "tone:HZ", "wav:PATH"
//   output: "pulse" (default), "none", "wav:PATH"
// nullptr with a reason when a text is not understood.
std::shared_ptr<AudioDeviceFactory> devicesFromSpec(const QString& input, const QString& output, QString* error);
// BL_AUDIO_IN and BL_AUDIO_OUT through devicesFromSpec; PulseAudio when unset.
std::shared_ptr<AudioDeviceFactory> devicesFromEnvironment(QString* error);

} // namespace sdk::audio::devices
