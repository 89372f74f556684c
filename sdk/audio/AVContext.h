#pragma once
// The real-time audio room client as the room layer uses it: a context
// started after the messaging login and stopped at sign-out, one room at a
// time entered by numeric id with a role and authority bits, the audio
// control with the microphone switch and raw frame callbacks. Callbacks
// arrive on threads of the client's own choosing.
#include "sdk/audio/AudioTypes.h"

#include <functional>

namespace sdk::audio {

using Completion = std::function<void(int code)>;

class RoomDelegate {
public:
    virtual ~RoomDelegate() = default;
    virtual void onEnterRoomComplete(int result) = 0;
    virtual void onExitRoomComplete(int result) = 0;
    virtual void onEndpointsUpdateInfo(int eventId, const QList<Endpoint>& endpoints) = 0;
    virtual void onPrivilegeDiffNotify(int privilege) {}
    virtual void onChangeAuthority(int result) {}
};

// Raw frames of the registered sources; the answer is always 0.
class AudioDataDelegate {
public:
    virtual ~AudioDataDelegate() = default;
    virtual int onAudioFrame(const AudioFrame& frame, int source) = 0;
};

class AudioCtrl {
public:
    virtual ~AudioCtrl() = default;
    // True when the switch took effect.
    virtual bool enableMic(bool on) = 0;
    virtual bool enableSpeaker(bool on) = 0;
    virtual void pauseAudio() = 0;
    virtual void resumeAudio() = 0;
    // The delegate is not owned; it unregisters (nullptr) before it goes.
    virtual void setAudioDataDelegate(AudioDataDelegate* delegate) = 0;
    virtual int registerAudioDataCallback(int source) = 0;
    virtual void unregisterAudioDataCallbackAll() = 0;
};

class AVRoom {
public:
    virtual ~AVRoom() = default;
    virtual quint32 roomId() const = 0;
    virtual void changeAuthority(quint64 authBits, const QByteArray& authBuffer, RoomDelegate* delegate) = 0;
};

class AVContext {
public:
    virtual ~AVContext() = default;
    virtual ContextConfig config() const = 0;
    virtual void start(Completion completion) = 0;
    virtual void stop(Completion completion) = 0;
    // The synchronous answer tells whether the request went out; the
    // outcome arrives through the delegate's onEnterRoomComplete.
    virtual int enterRoom(RoomDelegate* delegate, const EnterRoomParam& param) = 0;
    virtual int exitRoom() = 0;
    // The room the context is in (or entering); nullptr when in none.
    virtual AVRoom* room() = 0;
    // 0 when in no room.
    virtual quint32 currentRoomId() const = 0;
    virtual AudioCtrl* audioCtrl() = 0;
};

} // namespace sdk::audio
