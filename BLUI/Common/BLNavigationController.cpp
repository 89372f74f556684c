/*
 * Passes the status bar decision to whichever controller is on top of the stack.
 */
#include "BLUI/Common/BLNavigationController.h"

BLNavigationController::BLNavigationController(platform::ViewController* rootViewController)
    : platform::NavigationController(rootViewController)
{
}

platform::ViewController* BLNavigationController::childViewControllerForStatusBarStyle() const
{
    // This returns null when the stack is empty.
    return topViewController();
}
