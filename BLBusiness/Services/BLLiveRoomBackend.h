#pragma once
// The live room flow's way to the service and the session store: the user
// signed in, from BLUserInfo at the moment of asking, and "/room/start",
// "/room/countwatcher" and "/room/queryById" through the live service it
// is given (whose answers stop when it goes). The flow's view of a room is
// made here too.
#include "realtime/BLLiveRoomEndpoints.h"
#include "realtime/BLLiveRoomFlow.h"

#include <functional>

class BLLiveService;
class BLRoom;

class BLLiveRoomBackend final : public BLLiveRoomEndpoints {
public:
    explicit BLLiveRoomBackend(BLLiveService& liveService) : m_liveService(liveService) {}

    static BLLiveRoomFlow::Room flowRoom(const BLRoom& room);

    Account signedInUser() const override;
    QString realtimeSign() const override;
    void startLive(qint64 roomID, StartCallback callback) override;
    void enterLive(qint64 roomID) override;
    void lookUpRoomState(qint64 roomID, RoomStateCallback callback) override;

    // Hears the room that a successful "/room/start" answered, before the
    // flow does.
    void setStartedRoomHandler(std::function<void(const BLRoom& room)> handler) { m_startedRoom = std::move(handler); }

private:
    BLLiveService& m_liveService;
    std::function<void(const BLRoom& room)> m_startedRoom;
};
