#pragma once
// The audio room client over the real-time service's audio hub (a
// WebSocket at /ws/audio of the stand-in service; PROTOCOL.md there). It
// signs in with the messaging login's identity (SessionCredentials), enters
// one room at a time, and while in a room runs a 20 ms clock on its own
// thread ("NetAVContext"): each tick reads one microphone frame (silence
// while the microphone is off or may not be opened), sends it when this
// member may speak, mixes what the others sent into the playout frame,
// plays it, and hands both frames (sources 0 and 4) to the audio-data
// delegate. Room callbacks, completions and frames arrive on that thread.
//
// Every enterRoom gets exactly one onEnterRoomComplete; every exitRoom one
// onExitRoomComplete. A room the service closes, or a dropped link, is
// reported as onExitRoomComplete(1005). A link that drops is opened again
// at the next entry, unless the account signed in elsewhere.
#include "sdk/audio/AVContext.h"
#include "sdk/audio/devices/AudioDevice.h"
#include "sdk/net/RealtimeServer.h"

#include <memory>

namespace sdk::audio {

// Codes of the networked client: the service's (code::), and its own.
namespace netcode {
using namespace code;
// The hub could not be reached, the link dropped, or no reply came in time.
constexpr int kNetworkFailure = 1006;
} // namespace netcode

struct NetAVSettings {
    // ws://HOST:PORT of the real-time service (see sdk::net::realtimeServerUrl).
    QUrl serverUrl;
    // The messaging login's identity; start() fails without one that
    // matches the context's identifier.
    std::shared_ptr<net::SessionCredentials> credentials;
    // Null: silence in, nothing out.
    std::shared_ptr<devices::AudioDeviceFactory> devices;
};

class NetAVContext final : public AVContext, public AudioCtrl {
public:
    static constexpr const char* kThreadName = "NetAVContext";
    // Frames kept per remote speaker before the oldest is dropped.
    static constexpr int kMaxQueuedFrames = 10;

    NetAVContext(ContextConfig config, NetAVSettings settings);
    ~NetAVContext() override;

    NetAVContext(const NetAVContext&) = delete;
    NetAVContext& operator=(const NetAVContext&) = delete;

    // AVContext
    ContextConfig config() const override;
    void start(Completion completion) override;
    void stop(Completion completion) override;
    int enterRoom(RoomDelegate* delegate, const EnterRoomParam& param) override;
    int exitRoom() override;
    AVRoom* room() override;
    quint32 currentRoomId() const override;
    AudioCtrl* audioCtrl() override { return this; }

    // AudioCtrl
    bool enableMic(bool on) override;
    bool enableSpeaker(bool on) override;
    void pauseAudio() override;
    void resumeAudio() override;
    void setAudioDataDelegate(AudioDataDelegate* delegate) override;
    int registerAudioDataCallback(int source) override;
    void unregisterAudioDataCallbackAll() override;

    // The authority the service granted in the current room (0 when none).
    quint64 grantedAuthBits() const;

    class Engine;

private:
    std::shared_ptr<Engine> m_engine;
};

} // namespace sdk::audio
