#pragma once
// Values exchanged with the real-time audio room client: the context's
// configuration, room entry parameters, endpoint records and raw audio
// frames. Frames are 16-bit interleaved PCM in the machine's byte order; the
// client delivers 20 ms of stereo at 48000 Hz per frame.
#include "hubprotocol/AudioHubProtocol.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace sdk::audio {

// Result codes: the service's own (kNotSignedIn, kAlreadyInRoom,
// kRoomClosed, kHostAbsent, ...).
namespace code {
using namespace hubprotocol::audio::code;
} // namespace code

// Sources of raw audio frames.
namespace source {
constexpr int kMic = 0;     // the microphone capture
constexpr int kPlayout = 4; // the mix that the speaker plays
} // namespace source

// Endpoint events of a room that the room layer passes on.
namespace endpointevent {
constexpr int kEnter = 1;
constexpr int kExit = 2;
constexpr int kHasAudio = hubprotocol::audio::endpointevent::kHasAudio;
constexpr int kNoAudio = hubprotocol::audio::endpointevent::kNoAudio;
} // namespace endpointevent

constexpr int kFrameSampleRate = 48000;
constexpr int kFrameChannels = 2;
constexpr int kFrameBits = 16;
constexpr int kFrameMs = 20;
constexpr int kFrameBytes = kFrameSampleRate / 1000 * kFrameMs * kFrameChannels * kFrameBits / 8; // 3840

struct ContextConfig {
    QString sdkAppId;
    QString appIdAt3rd;
    QString identifier;
    QString accountType;
};

struct EnterRoomParam {
    int roomType = 0;
    quint32 roomId = 0;
    int audioCategory = 0;
    QString controlRole;
    quint64 authBits = 0;
    bool createRoom = false;
    int videoRecvMode = 0;
};

struct Endpoint {
    QString identifier;
    bool hasAudio = false;
};

struct AudioFrameDesc {
    int sampleRate = kFrameSampleRate;
    int channels = kFrameChannels;
    int bits = kFrameBits;
    int srcType = 0;
};

struct AudioFrame {
    QByteArray data;
    AudioFrameDesc desc;
    QString identifier;
};

} // namespace sdk::audio
