/*
 * Adds the tab bar at the bottom of the screen and acts on its choices. The live tab goes to the
 * window's root when it can show live; any other tab switches the tab bar controller.
 */
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Common/BLLiveTabHost.h"
#include "BLUI/Common/BLTabBar.h"

#include "platform/ui/Application.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

void BLViewController::addTabBar(int index)
{
    auto* bar = new BLTabBar;
    bar->setDelegate(this);
    bar->setSelectType(index);
    platform::addSubview(view(), bar);
    platform::Constraints::make(bar).left(0).right(0).bottom(0).height(BLTabBar::kHeight);
    // Laid out at once so the bar's frame is set right away.
    platform::layoutIfNeeded(view());
}

void BLViewController::tabBarDidSelectLiveTab(BLTabBar* tabBar)
{
    platform::Window* window = platform::Application::shared().keyWindow();
    // Nothing happens when there is no key window or its root does not adopt BLLiveTabHost.
    if (auto* root = window ? dynamic_cast<BLLiveTabHost*>(window->rootViewController()) : nullptr)
        root->showLiveViewController();
}

void BLViewController::tabBar(BLTabBar* tabBar, int didSelectType)
{
    // The tab type is used directly as the controller's index.
    if (platform::TabBarController* tabs = tabBarController())
        tabs->setSelectedIndex(didSelectType);
}
