#include "BLUI/Shell/BLJumpUtil.h"

#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Shell/BLApplicationDelegate.h"
#include "BLUI/Shell/BLTabBarController.h"

BLTabBarController* BLJumpUtil::currentTabBarController()
{
    BLApplicationDelegate* app = BLApplicationDelegate::shared();
    return app ? app->tabBarController() : nullptr;
}

BLNavigationController* BLJumpUtil::currentNavigationController()
{
    BLTabBarController* tabs = currentTabBarController();
    return tabs ? qobject_cast<BLNavigationController*>(tabs->selectedViewController()) : nullptr;
}

void BLJumpUtil::popToRootViewController(bool animated)
{
    if (BLNavigationController* navigation = currentNavigationController())
        navigation->popToRootViewController(animated);
}

void BLJumpUtil::jumpDiscoveryViewController()
{
    jumpToTab(0);
}

void BLJumpUtil::jumpMeViewController()
{
    jumpToTab(1);
}

void BLJumpUtil::jumpToTab(int index)
{
    if (BLTabBarController* tabs = currentTabBarController())
        tabs->setSelectedIndex(index);
    popToRootViewController();
}
