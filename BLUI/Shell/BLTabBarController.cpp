/*
 * Fills the tab bar controller with two navigation stacks, the home feed first and the own page
 * second, passes the status bar style to whichever tab is selected, and presents the centre
 * button's page.
 */
#include "BLUI/Shell/BLTabBarController.h"

#include "BLBusiness/Session/BLUserInfo.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Discovery/BLDiscoveryViewController.h"
#include "BLUI/Profile/BLMeViewController.h"
#include "BLUI/Publish/BLEnterInviteCodeViewController.h"
#include "BLUI/Publish/BLPublishLiveViewController.h"

void BLTabBarController::viewDidLoad()
{
    platform::TabBarController::viewDidLoad();
    // The platform's own bar is never drawn, so there is none to hide.
    addChildViewControllersForTabBarController();
}

platform::ViewController* BLTabBarController::childViewControllerForStatusBarStyle() const
{
    return selectedViewController();
}

void BLTabBarController::addChildViewControllersForTabBarController()
{
    setViewControllers({new BLNavigationController(new BLDiscoveryViewController),
                        new BLNavigationController(new BLMeViewController)});
}

void BLTabBarController::showLiveViewController()
{
    // A tap while another page is presented is ignored, so at most one page is presented from the
    // tabs.
    if (presentedViewController())
        return;
    platform::ViewController* page = nullptr;
    // The host flag is read from the stored user at tap time, not when the tabs were built.
    if (BLUserInfo::user().isAnchor())
        page = new BLPublishLiveViewController;
    else
        page = new BLEnterInviteCodeViewController;
    // The chosen page is wrapped in a stack of its own and presented animated.
    presentViewController(new BLNavigationController(page), true);
}
