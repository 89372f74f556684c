#pragma once
// The makers of the screens the router opens but does not own: one per
// kind, each taking what the router hands that kind. Start-up fills the
// table with the real screens; tests fill it with stand-ins. A kind without
// a maker opens nothing (the router logs it).
//
//     BLScreenMakers::shared().userPage = [](qint64 uid) { return new BLGuestViewController(uid); };
//
// A maker returns a new screen that nobody holds yet, or null. Main thread
// only.
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"

#include <functional>
#include <optional>

namespace platform {
class ViewController;
}

class BLScreenMakers {
public:
    using CloseBlock = std::function<void()>;
    // The room, its host, whether the router pushed it, and the callback it
    // runs instead of closing itself (or none).
    using LiveRoomMaker = std::function<platform::ViewController*(const BLRoom& room, const std::optional<BLUser>& anchor,
                                                                   bool isPush, CloseBlock closeBlock)>;
    // The room of an ended live, its host, whether the router pushed it, and
    // the close callback (or none).
    using PlayBackMaker = std::function<platform::ViewController*(const BLRoom& room, const std::optional<BLUser>& user,
                                                                   bool isPush, CloseBlock closeBlock)>;
    using UserPageMaker = std::function<platform::ViewController*(qint64 uid)>;
    using PageMaker = std::function<platform::ViewController*()>;

    LiveRoomMaker liveRoom;
    PlayBackMaker playBack;
    // Another user's page.
    UserPageMaker userPage;
    // The upcoming lives, the resident hosts and the global feed.
    PageMaker livePrew;
    PageMaker anthorList;
    PageMaker testDiscovery;

    static BLScreenMakers& shared();
};
