#pragma once
// What the room flow tells its owner (the live room screen, or bmpeer), on
// the main thread. Every call is optional.
#include "realtime/BLRoomMessage.h"
#include "realtime/BMIMMessage.h"

#include <QString>

class BLLiveRoomFlowDelegate {
public:
    virtual ~BLLiveRoomFlowDelegate() = default;

    // The real-time sign-in failed with this code; nothing was entered.
    virtual void loginLiveSDKFailed(int code) {}
    // Joining only the chat group answered this code (0; 10021 or 10025
    // when the group exists already). After 10003 (hostAbsent) the join
    // sends no entered message.
    virtual void enterChatRoomComplete(int code, bool hostAbsent) {}
    // The host is not in the audio room of a live on air (10003): the
    // listener waits in the chat group and tries the audio room again
    // (BLListenerWait::ForHost). Once per flow.
    virtual void anchorAbsent() {}
    // The user's opening of the live failed to enter the audio room with
    // any other code; nothing is retried. The flow's own tries never fail
    // here: they wait on.
    virtual void enterRoomFailed(int code) {}
    // In the audio room and the chat group; the host's relay, the start of
    // a live that starts now, the count-in and a listener's 101 went out.
    virtual void enterRoomSucceed() {}
    // "/room/start" answered: the live is on air and 105 went out, or the
    // start failed with the answer's message (the live stays not started).
    virtual void liveStarted() {}
    virtual void startLiveFailed(const QString& message) {}
    // A listener was told that the live is on air: by the host's 105 or
    // the service's look-up of the room (not by entering the audio room).
    // Once; not for a live opened on air.
    virtual void liveOnAir() {}

    // A room message of the chat group, taken from its sender, or dropped
    // with the reason.
    virtual void receivedRoomMessage(const BMIMMessage& received, const BLRoomMessage::Verdict& verdict) {}
    virtual void droppedRoomMessage(const BMIMMessage& received, const BLRoomMessage::Verdict& verdict) {}
    // A plain text message, and a group event (tips 2: dismissed).
    virtual void receivedTextMessage(const BMIMMessage& received) {}
    virtual void receivedSystemMessage(const BMIMMessage& received) {}

    // The live ended for this member: by the host's 103 ("103") or the
    // chat group's dismissal ("dismissed"). The owner leaves the rooms.
    virtual void roomEnded(const QString& by) {}
    // The login ended (signed in elsewhere, the signature or the session
    // expired). The owner leaves the rooms.
    virtual void loginEnded(const QString& reason) {}
    // The audio room was left without being asked (1005: the service
    // closed it).
    virtual void audioRoomExited(int code) {}
    // The audio room's members changed (event id 1 joined, 2 left; other
    // ids as the audio service sends them).
    virtual void endpointsUpdateInfo(qint32 eventId) {}
    // The relay's RTMP state (2: connected).
    virtual void pushRTMPStatus(quint64 state) {}
};
