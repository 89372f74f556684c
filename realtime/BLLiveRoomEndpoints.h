#pragma once
// What the room flow asks of the rest of the client: who is signed in, read
// at the moment of asking (the room messages carry the sender's id, name
// and avatar; the real-time sign-in takes the id and the service
// signature), and the endpoints of a live that entering calls:
// "/room/start", "/room/countwatcher" and the room look-up
// ("/room/queryById"). The business layer answers them
// over its live service and session store; tests hand in a script.
// Answers arrive on the main thread.
#include <QString>

#include <functional>
#include <optional>

class BLLiveRoomEndpoints {
public:
    struct Account {
        QString uid;
        QString name;
        QString avatar;
    };
    // "/room/start"'s answer: on success the push address it gives the
    // host (empty when it gives none), else the service's message.
    struct StartAnswer {
        bool success = false;
        QString message;
        QString pushFlow;
    };
    using StartCallback = std::function<void(const StartAnswer& answer)>;
    // The live's state ("status") as the service holds it; none when the
    // look-up failed.
    using RoomStateCallback = std::function<void(std::optional<qint64> state)>;

    virtual ~BLLiveRoomEndpoints() = default;

    virtual Account signedInUser() const = 0;
    // The service signature of the real-time sign-in ("txSign").
    virtual QString realtimeSign() const = 0;
    // "/room/start": the live goes on air.
    virtual void startLive(qint64 roomID, StartCallback callback) = 0;
    // "/room/countwatcher": counts the member in; the answer is not needed.
    virtual void enterLive(qint64 roomID) = 0;
    // "/room/queryById": whether the live is on air now, asked by a
    // listener who may have missed its start.
    virtual void lookUpRoomState(qint64 roomID, RoomStateCallback callback) = 0;
};
