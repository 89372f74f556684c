#pragma once
// Settings ("设置"): the about row, which opens the about page, and the
// sign-out row, which asks "退出登录？" and on "确定" hands the sign-out to
// the application delegate. Three taps on an unmarked spot at the right of
// the bar open the global feed.
#include "BLUI/Common/BLViewController.h"

class BLSettingViewController : public BLViewController, public platform::TableViewCellSource,
                                public platform::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "设置";
    static constexpr const char* kLogoutQuestion = "退出登录？";
    static constexpr int kHiddenSpotTaps = 3;

    BLSettingViewController() = default;

    void viewDidLoad() override;

    void rightButtonClick();
    void logout();

    platform::TableViewCell* cellForRowAtIndexPath(platform::TableView* tableView,
                                                   const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

private:
    void initTableView();
    void initNavBar();
    void setupSettingData();
};
