#pragma once
// The signed-in root: two tabs, each a navigation stack, the home feed
// (tab 0) and the own page (tab 1). It draws no bar of its own; the two
// root pages draw BLTabBar. The status bar follows the selected tab. The
// centre button presents, as a new navigation stack, the publish page to a
// host and the invite-code page to anyone else.
#include "BLUI/Common/BLLiveTabHost.h"
#include "platform/ui/TabBarController.h"

class BLTabBarController : public platform::TabBarController, public BLLiveTabHost {
    Q_OBJECT
public:
    BLTabBarController() = default;

    void viewDidLoad() override;
    platform::ViewController* childViewControllerForStatusBarStyle() const override;

    void addChildViewControllersForTabBarController();
    // Reads the stored user's host flag now; does nothing while a page is
    // presented already.
    void showLiveViewController() override;
};
