#pragma once
// An older wrapper of the IM manager that sends plain text into the current
// room chat group. Room screens send through the room flow instead; nothing
// in the client makes or uses this one.
//
// Main thread, as the IM manager's delegate calls are.
#include "realtime/BMIMManager.h"
#include "realtime/BMIMManagerDelegate.h"

#include <QString>

#include <functional>
#include <memory>

class BLIMManager : public BMIMManagerDelegate {
public:
    using IMManagerSource = std::function<std::shared_ptr<BMIMManager>()>;

    // Made on first use, over the real-time client's IM manager.
    static BLIMManager& sharedManager();

    explicit BLIMManager(IMManagerSource imManager);

    // The text goes out as a text message; the content type is not used.
    void sendMessage(const QString& text, qint64 contentType);

    void receivedMessage(const QList<BMIMMessage>& messages) override;
    // Does nothing with the message.
    void dealIMMessage(const BMIMMessage& message);

private:
    IMManagerSource m_imManager;
};
