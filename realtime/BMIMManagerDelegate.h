#pragma once
// Listeners of the IM manager. Every call is optional and arrives on the
// main thread, while the manager's re-entrant lock is held.
#include "realtime/BMIMMessage.h"

#include <QList>

class BMIMManagerDelegate {
public:
    virtual ~BMIMManagerDelegate() = default;
    // One converted batch of incoming messages; it may be empty.
    virtual void receivedMessage(const QList<BMIMMessage>& messages) {}
    // The account signed in elsewhere.
    virtual void forceOffline() {}
    // The service signature of the account expired.
    virtual void tokenExpired() {}
    // The messaging link dropped by itself; the client is signing in again.
    virtual void connectionLost() {}
    // Signed in again after a dropped link, with the signature held. The
    // service let go of the user's groups meanwhile: whoever was in one
    // joins it again.
    virtual void reconnected() {}
};
