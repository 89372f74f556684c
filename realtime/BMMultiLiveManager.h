#pragma once
// What screens use of the audio-room manager: entering and leaving a live
// room's audio room and chat group, the microphone, the levels, the host's
// relay and the delegate set. Called on the main thread.
#include "realtime/BMMultiLiveManagerDelegate.h"

#include <QString>

#include <functional>
#include <memory>

class BMMultiLiveManager {
public:
    virtual ~BMMultiLiveManager() = default;

    // Host: enters (and so creates) the audio room, then creates the chat
    // group; the outcome arrives as enterRoomComplete.
    virtual void createRoom(quint32 roomId, const QString& chatRoom) = 0;
    // Listener: enters the audio room, then joins the chat group.
    virtual void enterRoom(quint32 roomId, const QString& chatRoom) = 0;
    // Only the chat group (host creates, listener joins); the completion
    // runs on the messaging client's thread.
    virtual void enterChatRoom(const QString& chatRoom, bool isHost, std::function<void(int code)> result) = 0;
    // Clears the room state at once; the audio room and the chat group are
    // left a moment later.
    virtual void exitRoom() = 0;

    virtual void enableMic(bool on) = 0;
    // Whether a successful entry switches the microphone on (on unless
    // told): a host whose live is not on air yet enters with it off.
    virtual void setMicOnEntry(bool on) = 0;
    virtual void enableSpeaker(bool on) = 0;
    virtual void pauseAudio() = 0;
    virtual void resumeAudio() = 0;
    virtual void changeListenerRole(bool speaking) = 0;

    // The relay checks the address; false when it refused it.
    virtual bool startPushStream(const QString& pushAddress) = 0;
    virtual void stopPushStream() = 0;
    // The level of the first chunk measured since the previous read, or 0.
    virtual double micDB() = 0;
    virtual double speakerDB() = 0;

    // Delegates are held weakly (see BMDelegateSet).
    virtual void addDelegate(const std::shared_ptr<BMMultiLiveManagerDelegate>& delegate) = 0;
    virtual void removeDelegate(const BMMultiLiveManagerDelegate* delegate) = 0;
};
