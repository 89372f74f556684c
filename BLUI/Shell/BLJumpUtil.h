#pragma once
// The router: how the rest of the system opens pages it does not own (a
// live room or a playback by the room's state, a pushed room or web page,
// a banner's target, another user's page, the three lists) and reaches the
// root tab bar's tabs and their navigation stacks. Class operations only.
//
//     BLJumpUtil::jumpLiveRoom(card.room(), card.user(), card.isPaid(), {}, true,
//                              [](const QString& message) { BLToast::showToast(message); });
//
// Every page is pushed, animated, on the selected tab's stack, and only
// where the user sees it. What the user asks for (a room, a web page, a
// user page) while a page covers the tabs (a page presented over them, or
// the first-login page the sign-in ends on) waits for that page to go
// (BLWaitingTarget): the ask is kept, not its answer, and made again then,
// so a room opens by its state at that time. A room whose look-up answers
// under such a page waits the same way. A sign-out drops what waits;
// nothing opens while the login stack is the root otherwise. Screens are
// made through BLScreenMakers. Only one room screen, live room or replay,
// is open at a time (see makeWayForLiveRoom).
//
// Look-ups: the router keeps one service of each kind (room, host), made
// on first use and kept until the application quits, which stops the
// look-ups still running (a later call makes the service again). Each
// look-up ends with its answer. The stack is chosen when the answer
// arrives; when the tab bar that was root at the call is no longer, nothing
// opens. While a room waits for a look-up, a second call for that room does
// nothing (a double tap opens one screen). Of the rooms asked for before
// their look-ups answer, only the one asked for last opens (one room
// screen, the user's latest tap); a tapped notification asks for its room
// at the tap, as a tapped card does. A room that waits under a covering
// page is asked for again only while it is the room asked for last.
//
// Main thread only; services answer there too.
#include "BLBusiness/Models/BLAd.h"
#include "BLBusiness/Models/BLRoom.h"
#include "BLBusiness/Models/BLUser.h"
#include "BLBusiness/Push/BLRemoteNotification.h"

#include <QString>

#include <functional>
#include <optional>

class BLTabBarController;
class BLNavigationController;
namespace platform {
class ViewController;
}

class BLJumpUtil {
public:
    using CloseBlock = std::function<void()>;
    // Receives the look-up's failure message.
    using RequestRoomBlock = std::function<void(const QString& message)>;

    static constexpr const char* kCancelledToast = "播主已取消直播";
    static constexpr const char* kExpiredToast = "该直播已经过期";
    static constexpr const char* kRoomLoadingProgress = "房间加载中...";
    static constexpr const char* kRoomLoadFailedToast = "房间加载失败";

    // Opens the room by its state: a forced look-up first (its failure
    // reaches only requestRoom), then the host when none is given (its
    // failure is a toast), then the live room screen (states 1, 4, 11), the
    // playback (10, 19), a toast (2, 3) or nothing. The paid flag is only
    // carried. A null room opens nothing.
    static void jumpLiveRoom(const std::optional<BLRoom>& room, const std::optional<BLUser>& user, bool paid,
                             CloseBlock closeBlock, bool isForceRequstRoom, RequestRoomBlock requestRoom);
    static void jumpLiveRoom(const std::optional<BLRoom>& room, const std::optional<BLUser>& user, bool paid,
                             CloseBlock closeBlock);
    static void jumpLiveRoom(const std::optional<BLRoom>& room, const std::optional<BLUser>& user, bool paid);
    // A fresh look-up, no host, the room's own paid flag.
    static void jumpLiveRoom(const std::optional<BLRoom>& room, CloseBlock closeBlock);

    // Acts only while the application was opened from a notification, and
    // clears that first. A room payload looks the room up under the
    // progress indicator and opens it; a web payload opens "content". The
    // page argument is not used.
    static void jumpWithRemote(const std::optional<BLRemoteNotification>& notification,
                               platform::ViewController* viewController = nullptr);
    // Link type 1 with a room, 2 with an address, 3 with a user.
    static void jumpPageByAdInfo(const std::optional<BLAd>& ad);

    // Addresses come from outside (push, banners): only http and https open.
    static void jumpWebViewController(const QString& urlString);
    // A positive id only.
    static void jumpUserDetailViewController(qint64 uid);
    static void jumpLivePrewViewController();
    static void jumpAnthorListViewController();
    static void jumpTestDiscoveryViewController();

    // One room screen (live room or replay) at a time (BLOneLiveRoom) under
    // the current tab bar: false when an open room screen was brought back
    // instead, so nothing may open; true once any other room has been left.
    static bool makeWayForLiveRoom(qint64 roomID);

    // The application delegate's tab bar controller, or null.
    static BLTabBarController* currentTabBarController();
    // The navigation stack of the selected tab, or null.
    static BLNavigationController* currentNavigationController();

    // The current stack back to its root.
    static void popToRootViewController(bool animated);
    static void popToRootViewController() { popToRootViewController(false); }

    // Selects the discovery tab (0) or the own tab (1), then pops that
    // tab's stack to its root; the other tab's stack keeps its pages.
    static void jumpDiscoveryViewController();
    static void jumpMeViewController();

    // The look-ups waiting for their answer now (for tests and logs).
    static int lookUpsInFlight();

private:
    static void jumpToTab(int index);
};
