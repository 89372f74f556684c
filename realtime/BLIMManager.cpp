/*
 * Sends outgoing text through an IM manager that a source function supplies anew at each send, and
 * hands each received message to dealIMMessage, which ignores it.
 */
#include "realtime/BLIMManager.h"

#include "realtime/BMSDKClient.h"

BLIMManager& BLIMManager::sharedManager()
{
    static BLIMManager manager([] { return std::shared_ptr<BMIMManager>(BMSDKClient::sharedClient().imManager()); });
    return manager;
}

BLIMManager::BLIMManager(IMManagerSource imManager) : m_imManager(std::move(imManager)) {}

void BLIMManager::sendMessage(const QString& text, qint64)
{
    // With no source, or a source that returns null, the text is dropped without notice.
    if (const std::shared_ptr<BMIMManager> manager = m_imManager ? m_imManager() : nullptr)
        manager->sendMessage(text);
}

void BLIMManager::receivedMessage(const QList<BMIMMessage>& messages)
{
    for (const BMIMMessage& message : messages)
        dealIMMessage(message);
}

void BLIMManager::dealIMMessage(const BMIMMessage&) {}
