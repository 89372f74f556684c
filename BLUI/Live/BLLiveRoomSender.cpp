/*
 * Owns a serial queue and a shared liveness token. send queues a task that holds a weak copy of
 * the token and a copy of the transport, and builds and transmits only if the token can still be
 * locked.
 */
#include "BLUI/Live/BLLiveRoomSender.h"

#include "BLBusiness/Session/BLUserInfo.h"
#include "platform/SerialQueue.h"
#include "realtime/BLRoomMessage.h"

BLLiveRoomSender::BLLiveRoomSender(Transport transport)
    : m_transport(std::move(transport)), m_alive(std::make_shared<char>(0)),
      m_queue(std::make_unique<platform::SerialQueue>(QString::fromUtf8(kQueueLabel)))
{
}

BLLiveRoomSender::~BLLiveRoomSender()
{
    // The token is dropped before the queue is destroyed, so any task that locks it from now on
    // sends nothing.
    invalidate();
    m_queue.reset();
}

void BLLiveRoomSender::send(qint32 type, const std::optional<QJsonValue>& content)
{
    std::weak_ptr<char> alive = m_alive;
    m_queue->async([alive, transport = m_transport, type, content] {
        const auto owner = alive.lock();
        if (!owner || !transport)
            return;
        const BLRoomMessage::Sender sender{BLUserInfo::uidString(), BLUserInfo::userName(), BLUserInfo::userHeadImage()};
        transport(BLRoomMessage::build(type, sender, content));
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
