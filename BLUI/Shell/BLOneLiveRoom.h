#pragma once
// One room screen at a time, live room or replay. Before a room screen
// opens, the screens under the root tab bar (both tabs' stacks, and what is
// presented over them) are searched for an open room screen
// (BLLiveRoomScreen):
//
// - one the signed-in user hosts on air, or one of the same room, is
//   brought back (its tab selected, its stack popped to it) and nothing
//   else opens: a live ends only through its end confirmation;
// - one of another room leaves its room and comes off its stack (a
//   presented stack is dismissed); then the new one may open.
//
// Nothing is left while a page the room screens do not go with is
// presented over the tabs (the publish page, say): the new room could not
// be seen there, so it does not open yet and the open room stays as it
// was. The router keeps such a room and asks again once that page closes.
//
// The router asks it through BLJumpUtil::makeWayForLiveRoom, as may any
// other page that opens a room. Main thread only.
#include <QtGlobal>

class BLTabBarController;
namespace platform {
class ViewController;
}

class BLOneLiveRoom {
public:
    enum class Way {
        Made,        // a room screen for the room may open now, in sight
        BroughtBack, // an open room screen was brought back: nothing opens
        Covered,     // a page without a room is presented over the tabs
    };

    static Way makeWayForLiveRoom(BLTabBarController* tabs, qint64 roomID);

    // Whether the presented controller, or what it presents, holds a room
    // screen (a host's live opened from the publish page, say).
    static bool holdsRoomScreen(platform::ViewController* presented);
};
