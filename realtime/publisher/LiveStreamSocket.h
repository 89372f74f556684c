#pragma once
// The publisher of encoded frames to a push address. start() and stop()
// never block on the network; reports arrive on the publisher's own thread.
#include "realtime/publisher/LiveTypes.h"

#include <span>

class LiveStreamSocket;

class LiveStreamSocketDelegate {
public:
    virtual ~LiveStreamSocketDelegate() = default;
    virtual void socketStatus(LiveStreamSocket& socket, quint64 state) = 0;
    virtual void socketDidError(LiveStreamSocket& socket, quint64 errorCode) = 0;
    virtual void socketDebug(LiveStreamSocket& socket, const LiveDebugInfo& debugInfo) = 0;
};

class LiveStreamSocket {
public:
    virtual ~LiveStreamSocket() = default;
    // A call in progress finishes before the delegate is replaced.
    virtual void setDelegate(LiveStreamSocketDelegate* delegate) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void sendFrame(const LiveAudioFrame& frame) = 0;
    // Frames that are ready together, in order; a publisher may write them
    // at once.
    virtual void sendFrames(std::span<const LiveAudioFrame> frames)
    {
        for (const LiveAudioFrame& frame : frames)
            sendFrame(frame);
    }
};
