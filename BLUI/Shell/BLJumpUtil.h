#pragma once
// The router: the way the rest of the system reaches the root tab bar's
// tabs and their navigation stacks. Class operations only; no state. Main
// thread only. Every operation does nothing while there is no tab bar
// (signed out).
#include <QtGlobal>

class BLTabBarController;
class BLNavigationController;

class BLJumpUtil {
public:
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

private:
    static void jumpToTab(int index);
};
