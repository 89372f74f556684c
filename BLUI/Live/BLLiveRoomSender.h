#pragma once
// The live room's outgoing room messages (all but comments), built and sent
// in call order on the serial queue "com.bemo.bmLive". Each task reads the
// signed-in user from the session store there and hands the pretty-printed
// JSON ("t" as text) to the transport.
//
// Lifetime and threads: made and called on the main thread by the screen
// that owns it. A task holds only a weak handle of the sender (thread-safe,
// unlike a QPointer) and the transport; once the sender is gone, tasks
// still queued send nothing. No task touches the screen.
#include <QByteArray>
#include <QJsonValue>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class SerialQueue;
}

class BLLiveRoomSender {
public:
    static constexpr const char* kQueueLabel = "com.bemo.bmLive";
    using Transport = std::function<void(const QByteArray& data)>;

    explicit BLLiveRoomSender(Transport transport);
    ~BLLiveRoomSender();

    BLLiveRoomSender(const BLLiveRoomSender&) = delete;
    BLLiveRoomSender& operator=(const BLLiveRoomSender&) = delete;

    void send(qint32 type, const std::optional<QJsonValue>& content = std::nullopt);
    // Queued tasks send nothing from now on.
    void invalidate();
    // Waits until what is queued now has run (tests and benchmarks).
    void waitIdle();
    platform::SerialQueue& queue() { return *m_queue; }

private:
    Transport m_transport;
    std::shared_ptr<char> m_alive;
    std::unique_ptr<platform::SerialQueue> m_queue;
};
