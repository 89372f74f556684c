#pragma once
// Values of the audio publishing path: the audio (and, unused here, video)
// configuration, the stream description, one encoded audio frame, the
// publisher's debug report, and the publisher's state and error numbers.
#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

struct LiveAudioConfiguration {
    int numberOfChannels = 2;
    int audioBitrate = 32000; // bit/s
    int audioSampleRate = 48000;
};

struct LiveVideoConfiguration {
    QSize videoSize;
};

struct LiveStreamInfo {
    QString url;
    std::optional<LiveAudioConfiguration> audioConfiguration;
    std::optional<LiveVideoConfiguration> videoConfiguration;
};

// One raw AAC frame (no ADTS header) with its time in milliseconds on the
// connection's time base.
struct LiveAudioFrame {
    QByteArray data;
    quint64 timestamp = 0;
};

struct LiveDebugInfo {
    QString address; // the push address without its stream name
    quint64 sentFrames = 0;
    quint64 sentBytes = 0;
    quint64 droppedFrames = 0;
    quint64 queuedFrames = 0;
    int reconnects = 0;
};

// States and errors the publisher reports.
namespace livestate {
constexpr quint64 kReady = 0;
constexpr quint64 kConnecting = 1;
constexpr quint64 kConnected = 2;
constexpr quint64 kStopped = 3;
constexpr quint64 kFailed = 4;
} // namespace livestate

namespace liveerror {
constexpr quint64 kConnectFailed = 203;
constexpr quint64 kReconnectExhausted = 205;
} // namespace liveerror
