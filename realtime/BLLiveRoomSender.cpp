#include "realtime/BLLiveRoomSender.h"

#include "platform/SerialQueue.h"
#include "realtime/BLRoomMessage.h"

BLLiveRoomSender::BLLiveRoomSender(AccountReader whoSends, Transport transport)
    : m_whoSends(std::move(whoSends)), m_transport(std::move(transport)), m_alive(std::make_shared<char>(0)),
      m_queue(std::make_unique<platform::SerialQueue>(QString::fromUtf8(kQueueLabel)))
{
}

BLLiveRoomSender::~BLLiveRoomSender()
{
    invalidate();
    m_queue.reset();
}

void BLLiveRoomSender::send(qint32 type, const std::optional<QJsonValue>& content)
{
    joinQueueTask(content, type);
}

void BLLiveRoomSender::joinQueueTask(const std::optional<QJsonValue>& content, qint32 contentType)
{
    const BLLiveRoomEndpoints::Account account = m_whoSends ? m_whoSends() : BLLiveRoomEndpoints::Account();
    enqueue([content, contentType, account] { return sendMessageTask(content, contentType, account); });
}

QByteArray BLLiveRoomSender::sendMessageTask(const std::optional<QJsonValue>& content, qint32 contentType,
                                             const BLLiveRoomEndpoints::Account& sender)
{
    return BLRoomMessage::build(contentType, {sender.uid, sender.name, sender.avatar}, content);
}

void BLLiveRoomSender::sendRaw(const QByteArray& data)
{
    enqueue([data] { return data; });
}

void BLLiveRoomSender::enqueue(std::function<QByteArray()> build)
{
    // A message is short work and comments come one at a time: while the
    // queue is idle the caller runs it, holding the queue, rather than wake
    // the queue's sleeping worker (which cost a comment a tenth of a
    // millisecond on its way out).
    std::weak_ptr<char> alive = m_alive;
    m_queue->asyncOrRunHere([alive, transport = m_transport, build = std::move(build)] {
        const auto owner = alive.lock();
        if (owner && transport)
            transport(build());
    });
}

void BLLiveRoomSender::invalidate()
{
    m_alive.reset();
}

void BLLiveRoomSender::waitIdle()
{
    m_queue->sync([] {});
}
