/*
 * Keeps at most one room screen open under the root tab bar. openRoomScreens gathers every
 * BLLiveRoomScreen in the tabs' stacks (with their tab index) and in the chain of presented
 * controllers (tab -1). makeWayForLiveRoom then picks one outcome: bring back a screen that is on
 * air or shows the same room, refuse while an unrelated page covers the tabs, or close every open
 * screen so the new one can open. Screens are held through guarded pointers, because leaving a
 * room can delete controllers while the list is still being walked.
 */
#include "BLUI/Shell/BLOneLiveRoom.h"

#include "BLUI/Shell/BLLiveRoomScreen.h"
#include "BLUI/Shell/BLTabBarController.h"
#include "platform/ui/NavigationController.h"

#include <QPointer>

#include <algorithm>

#include <spdlog/spdlog.h>

namespace {

// A room screen open under the tab bar, and where it sits.
struct OpenRoomScreen {
    // Guarded: null once the controller is deleted, which closeRoomScreen checks after leaving the
    // room.
    QPointer<platform::ViewController> controller;
    // Raw view of the same object as controller, used only while controller is still non-null.
    BLLiveRoomScreen* screen = nullptr;
    // Null when the holder was not a navigation stack, that is, a presented screen that is not
    // inside a stack.
    QPointer<platform::NavigationController> stack;
    int tab = -1; // -1: in a presented stack (or presented itself)
};

void collectRoomScreens(platform::ViewController* holder, int tab, QList<OpenRoomScreen>& found)
{
    // A navigation stack contributes all of its controllers. Any other holder is treated as a
    // one-item list of itself.
    auto* stack = qobject_cast<platform::NavigationController*>(holder);
    const QList<platform::ViewController*> controllers = stack ? stack->viewControllers()
                                                               : QList<platform::ViewController*>{holder};
    for (platform::ViewController* controller : controllers) {
        if (auto* screen = dynamic_cast<BLLiveRoomScreen*>(controller))
            found.append({controller, screen, stack, tab});
    }
}

// Tab stacks come first in tab order, then the presented chain from the bottom up.
// makeWayForLiveRoom's loops take the first match in this order.
QList<OpenRoomScreen> openRoomScreens(BLTabBarController* tabs)
{
    QList<OpenRoomScreen> found;
    const QList<platform::ViewController*>& stacks = tabs->viewControllers();
    for (int tab = 0; tab < stacks.size(); ++tab)
        collectRoomScreens(stacks.at(tab), tab, found);
    // Follows each controller's own presented controller, so screens presented over other
    // presented pages are found too.
    for (platform::ViewController* shown = tabs->presentedViewController(); shown; shown = shown->presentedViewController())
        collectRoomScreens(shown, -1, found);
    return found;
}

// A presented screen (tab -1) keeps the selected tab. One not in a stack is only left where it is,
// since there is nothing to pop.
void bringBack(BLTabBarController* tabs, const OpenRoomScreen& open)
{
    if (open.tab >= 0)
        tabs->setSelectedIndex(open.tab);
    if (open.stack && open.controller)
        open.stack->popToViewController(open.controller, true);
}

// The presented controller that holds the screen: its stack, or itself.
platform::ViewController* presentedHolder(const OpenRoomScreen& open)
{
    // The cast gives both branches of the conditional one pointer type.
    return open.stack ? static_cast<platform::ViewController*>(open.stack.data()) : open.controller.data();
}

void closeRoomScreen(const OpenRoomScreen& open)
{
    if (!open.controller)
        return;
    // Only needed for presented screens. It is taken before leaving, while stack and controller
    // still point where the screen sat.
    QPointer<platform::ViewController> holder = open.tab >= 0 ? nullptr : presentedHolder(open);
    open.screen->leaveLiveRoom();
    // If leaving deleted the controller, nothing is left to remove.
    if (!open.controller)
        return;
    if (open.tab < 0) {
        // Dismisses without animation through the controller that presented the holder, so the
        // whole presented stack goes.
        if (holder && holder->presentingViewController())
            holder->presentingViewController()->dismissViewController(false);
        return;
    }
    // Removes only the room screen, without animation, and keeps the rest in order: [A, Room, B]
    // becomes [A, B].
    if (open.stack && open.stack->viewControllers().contains(open.controller.data())) {
        QList<platform::ViewController*> rest = open.stack->viewControllers();
        rest.removeAll(open.controller.data());
        open.stack->setViewControllers(rest, false);
    }
}

// Whether the tabs' stacks are in sight once the open room screens have
// been left: nothing is presented over the tabs, or what is presented right
// over them holds a room screen and goes with it. Else a new room would
// open out of sight, and leaving the open one would lose it for nothing.
bool inSightOnceLeft(BLTabBarController* tabs, const QList<OpenRoomScreen>& open)
{
    // Only the controller directly over the tabs matters. Pages stacked above it go away when it
    // is dismissed.
    platform::ViewController* presented = tabs->presentedViewController();
    if (!presented)
        return true;
    return std::any_of(open.cbegin(), open.cend(), [presented](const OpenRoomScreen& screen) {
        return screen.tab < 0 && presentedHolder(screen) == presented;
    });
}

} // namespace

// Walks the same presented chain as openRoomScreens, starting at the given controller instead of
// the tabs.
bool BLOneLiveRoom::holdsRoomScreen(platform::ViewController* presented)
{
    QList<OpenRoomScreen> found;
    for (platform::ViewController* shown = presented; shown; shown = shown->presentedViewController())
        collectRoomScreens(shown, -1, found);
    return !found.isEmpty();
}

// The checks run in a fixed order. A screen on air wins over everything, even over a screen of the
// requested room. For example, with room 5 in tab 0 and a presented room 7 on air, asking for 5
// brings back 7. The covered check comes before anything is left, so a refused request changes
// nothing.
BLOneLiveRoom::Way BLOneLiveRoom::makeWayForLiveRoom(BLTabBarController* tabs, qint64 roomID)
{
    const QList<OpenRoomScreen> open = openRoomScreens(tabs);
    for (const OpenRoomScreen& screen : open) {
        if (screen.screen->isHostingOnAir()) {
            spdlog::info("【路由】the user is on air in room {}: back to it, room {} does not open",
                         screen.screen->liveRoomID(), roomID);
            bringBack(tabs, screen);
            return Way::BroughtBack;
        }
    }
    for (const OpenRoomScreen& screen : open) {
        if (screen.screen->liveRoomID() == roomID) {
            bringBack(tabs, screen);
            return Way::BroughtBack;
        }
    }
    // Reached only when no open screen is on air or of this room.
    if (!inSightOnceLeft(tabs, open)) {
        spdlog::info("【路由】a page is presented over the tabs: room {} would open out of sight, the open room stays",
                     roomID);
        return Way::Covered;
    }
    // Every open room screen is left, not just one.
    for (const OpenRoomScreen& screen : open) {
        spdlog::info("【路由】room {} is left for room {}", screen.screen->liveRoomID(), roomID);
        closeRoomScreen(screen);
    }
    return Way::Made;
}
