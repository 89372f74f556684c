/*
 * Adapts the live service and the session store to the flow's endpoint interface. The account and
 * sign are read from BLUserInfo on each call. Start and the state look-up turn BLAnswer<BLRoom>
 * into the flow's shapes, and flowRoom copies a room's fields into the flow's Room.
 */
#include "BLBusiness/Services/BLLiveRoomBackend.h"

#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Services/BLLiveService.h"
#include "BLBusiness/Session/BLUserInfo.h"

BLLiveRoomFlow::Room BLLiveRoomBackend::flowRoom(const BLRoom& room)
{
    BLLiveRoomFlow::Room flowRoom;
    flowRoom.roomID = room.roomID();
    flowRoom.shortRoomID = room.shortRoomID();
    // The flow keeps the host uid as text.
    flowRoom.anchorUid = QString::number(room.anthorUID());
    flowRoom.roomState = room.roomState();
    flowRoom.startNow = room.startNow();
    flowRoom.isAnthor = room.isAnthor();
    flowRoom.pushFlow = room.pushFlow();
    flowRoom.liveStartTime = room.liveStartTime();
    return flowRoom;
}

BLLiveRoomEndpoints::Account BLLiveRoomBackend::signedInUser() const
{
    return {BLUserInfo::uidString(), BLUserInfo::userName(), BLUserInfo::userHeadImage()};
}

QString BLLiveRoomBackend::realtimeSign() const
{
    return BLUserInfo::tencentSDKSign();
}

void BLLiveRoomBackend::startLive(qint64 roomID, StartCallback callback)
{
    m_liveService.startLive(roomID, [this, callback = std::move(callback)](const BLAnswer<BLRoom>& answer) {
        // A start counts only when the answer succeeded and carries a room. Then the handler hears
        // the room before the flow, and the callback gets the push address; otherwise the address
        // is empty.
        const bool started = answer.succeeded() && answer.value;
        if (started && m_startedRoom)
            m_startedRoom(*answer.value);
        callback({started, answer.message, started ? answer.value->pushFlow() : QString()});
    });
}

void BLLiveRoomBackend::enterLive(qint64 roomID)
{
    // The enter answer is dropped, whatever it says.
    m_liveService.enterLive(roomID, [](const BLAnswer<QJsonValue>&) {});
}

void BLLiveRoomBackend::lookUpRoomState(qint64 roomID, RoomStateCallback callback)
{
    m_liveService.queryRoomWithID(roomID, [callback = std::move(callback)](const BLAnswer<BLRoom>& answer) {
        // A failure or a missing room reaches the callback as nullopt.
        if (answer.succeeded() && answer.value)
            return callback(answer.value->roomState());
        callback(std::nullopt);
    });
}
