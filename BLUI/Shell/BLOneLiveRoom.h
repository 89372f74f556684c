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
// presented over the tabs (a picture picker, say): the new room could not
// be seen there, so it does not open and the open room stays as it was.
//
// The router asks it through BLJumpUtil::makeWayForLiveRoom, as may any
// other page that opens a room. Main thread only.
#include <QtGlobal>

class BLTabBarController;

class BLOneLiveRoom {
public:
    // True when a room screen for roomID may open now, in sight.
    static bool makeWayForLiveRoom(BLTabBarController* tabs, qint64 roomID);
};
