#pragma once
// Pluggable audio devices of the networked audio client: one frame unit end
// to end (20 ms of 16-bit stereo at 48000 Hz, kFrameBytes), an input that
// yields a frame whenever asked and an output that takes one. The client
// makes and uses them on its own thread only. Implementations: PulseAudio
// through Qt Multimedia, and virtual ones for tests and peers (tone, WAV
// file or silence in; WAV file or nothing out).
#include "sdk/audio/AudioTypes.h"

#include <QByteArray>

#include <memory>

namespace sdk::audio::devices {

class AudioInput {
public:
    virtual ~AudioInput() = default;
    virtual bool start() = 0;
    virtual void stop() = 0;
    // Exactly kFrameBytes; silence when the device has nothing yet.
    virtual QByteArray readFrame() = 0;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual void writeFrame(const QByteArray& frame) = 0;
};

class AudioDeviceFactory {
public:
    virtual ~AudioDeviceFactory() = default;
    // nullptr when the kind of device is not available.
    virtual std::unique_ptr<AudioInput> createInput() = 0;
    virtual std::unique_ptr<AudioOutput> createOutput() = 0;
};

// One frame of silence (shared, never copied).
const QByteArray& silentFrame();

} // namespace sdk::audio::devices
