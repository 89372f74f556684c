#pragma once
// What the router asks of an open room screen, so that only one room
// screen is open at a time. The live room screen and the replay implement
// it; the router looks for it among the screens under the root tab bar
// (both tabs' stacks and a stack presented over them) before it opens a
// room.
//
//     class BLLiveViewController : public BLViewController, public BLLiveRoomScreen { ... };
//
// Main thread only.
#include <QtGlobal>

class BLLiveRoomScreen {
public:
    // The id of the room the screen shows.
    virtual qint64 liveRoomID() const = 0;

    // The signed-in user hosts this room and it is on air. Such a live ends
    // only through its end confirmation, so the router never closes it: it
    // brings the screen back instead.
    virtual bool isHostingOnAir() const = 0;

    // Leaves the room as the close button would for the user's role and the
    // room's state, but without the end confirmation (a host of a live not
    // yet on air keeps the live's chat group; a replay stops its player).
    // The screen runs no close callback and does not move: the router takes
    // it off its stack.
    virtual void leaveLiveRoom() = 0;

protected:
    ~BLLiveRoomScreen() = default;
};
