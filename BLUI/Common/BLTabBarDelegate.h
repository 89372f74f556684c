#pragma once
// What the custom tab bar (BLTabBar) reports. Both calls are optional:
// the defaults do nothing. Every screen answers them through the base
// screen's tab-bar extension.
class BLTabBar;

class BLTabBarDelegate {
public:
    virtual ~BLTabBarDelegate() = default;
    // The centre button was tapped.
    virtual void tabBarDidSelectLiveTab(BLTabBar* tabBar) {}
    // The home (0) or own-page (1) button was tapped, also when its tab is
    // the one shown.
    virtual void tabBar(BLTabBar* tabBar, int didSelectType) {}
};
