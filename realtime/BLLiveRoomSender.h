#pragma once
// The room flow's outgoing room messages, every code the comments' too,
// built and sent in call order on the serial queue "com.bemo.bmLive".
// Who sends is read once per message, on the calling thread at the moment
// of sending, through the one reader the flow hands in; the task builds the
// pretty-printed JSON ("t" as text) and hands it to the transport. Raw data
// goes out unchanged, in the same order. While the queue is idle, the task
// runs at once on the calling thread, holding the queue
// (SerialQueue::asyncOrRunHere); behind a task of the queue it waits its
// turn on the queue's worker, and the caller does not wait.
//
// Lifetime and threads: made and called on the main thread by the flow
// that owns it. A task holds only a weak handle of the sender (thread-safe,
// unlike a QPointer) and the transport; once the sender is gone, tasks
// still queued send nothing, and its destructor waits for a task that is
// running.
#include "realtime/BLLiveRoomEndpoints.h"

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
    using AccountReader = std::function<BLLiveRoomEndpoints::Account()>;

    BLLiveRoomSender(AccountReader whoSends, Transport transport);
    ~BLLiveRoomSender();

    BLLiveRoomSender(const BLLiveRoomSender&) = delete;
    BLLiveRoomSender& operator=(const BLLiveRoomSender&) = delete;

    // The room's sendMessage:contentType: queues the message.
    void send(qint32 type, const std::optional<QJsonValue>& content = std::nullopt);
    void sendRaw(const QByteArray& data);
    // The steps of a send: reads who sends and queues the task; the task
    // builds the message that goes to the transport ("c" only with content).
    void joinQueueTask(const std::optional<QJsonValue>& content, qint32 contentType);
    static QByteArray sendMessageTask(const std::optional<QJsonValue>& content, qint32 contentType,
                                      const BLLiveRoomEndpoints::Account& sender);
    // Queued tasks send nothing from now on.
    void invalidate();
    // Waits until what is queued now has run (a last word before the
    // sender goes; tests and benchmarks).
    void waitIdle();
    platform::SerialQueue& queue() { return *m_queue; }

private:
    void enqueue(std::function<QByteArray()> build);

    AccountReader m_whoSends;
    Transport m_transport;
    std::shared_ptr<char> m_alive;
    std::unique_ptr<platform::SerialQueue> m_queue;
};
