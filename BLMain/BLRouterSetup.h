#pragma once
// Wires the router at start-up: fills its table of screen makers with the
// real screens and offers the automation channel a hook that opens a room
// as a tap on a feed card does:
//
//     {"cmd": "hook", "name": "openRoom", "args": {"roomId": 42}}
//
// (a fresh look-up of the room, then the router's rules; a failed look-up
// is a toast with the service's message), and one that opens a user's page
// ("openUser" with "uid") as a tap on an avatar does. Main thread only;
// once, before the launch.
#include <QtGlobal>

class BLRouterSetup {
public:
    static constexpr const char* kOpenRoomHook = "openRoom";
    static constexpr const char* kOpenUserHook = "openUser";

    static void install();
    // The hook's work.
    static void openRoomAsFeedTap(qint64 roomID);

private:
    static void installScreenMakers();
    static void installAutomationHooks();
};
