#pragma once
// The RTMP publisher of encoded AAC frames, over librtmp, on a thread of
// its own. start() and stop() return at once: the connect, the handshake
// and the answers to the server happen on the publisher's thread. Frames
// are written at once on the sender's thread, those handed over together
// in one write, while nothing waits before them and the socket has room,
// so that the publisher's thread stays asleep; otherwise they wait for the
// publisher's thread. That thread reports its state
// (1 connecting, 2 connected, 3 stopped, 4 failed), errors (203 a connect
// failed, 205 the reconnection attempts are used up) and a debug report
// once a second to the delegate. Frames wait in a bounded queue that drops
// the oldest frame and counts the drops. Every connection begins with the
// onMetaData script and the AAC sequence header before the first frame;
// frames keep the timestamps they were given, so a reconnection keeps the
// session's time base.
#include "realtime/publisher/LiveStreamSocket.h"

#include <atomic>
#include <chrono>
#include <memory>

class RtmpStreamSocket final : public LiveStreamSocket {
public:
    struct Options {
        // 0 (or less) means the default.
        std::chrono::milliseconds reconnectInterval{0};
        int reconnectCount = 0;
        std::chrono::milliseconds connectTimeout{5000};
        std::size_t maxQueuedFrames = 256; // about 5.5 s of 1024-sample frames at 48 kHz
    };
    static constexpr std::chrono::milliseconds kDefaultReconnectInterval{3000};
    static constexpr int kDefaultReconnectCount = 20;

    RtmpStreamSocket(const LiveStreamInfo& stream, Options options);
    ~RtmpStreamSocket() override; // stops; never waits for the network

    void setDelegate(LiveStreamSocketDelegate* delegate) override;
    void start() override;
    void stop() override;
    void sendFrame(const LiveAudioFrame& frame) override;
    void sendFrames(std::span<const LiveAudioFrame> frames) override;

    LiveDebugInfo debugInfo() const;

    // Publisher threads still running in the process (they end shortly
    // after stop). A program about to exit may wait for them.
    static int runningThreads();
    static bool waitForThreads(std::chrono::milliseconds timeout);

private:
    struct Shared;
    class Publisher;

    std::shared_ptr<Shared> m_shared;
    std::atomic<bool> m_started{false};
};
