// Settings and the about page: the two rows, the sign-out confirmation,
// the hidden spots and the version line.
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Common/BLLogViewController.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Discovery/BLTestDiscoveryViewController.h"
#include "BLUI/Profile/BLAboutAppViewController.h"
#include "BLUI/Profile/BLSettingListTableViewCell.h"
#include "BLUI/Profile/BLSettingViewController.h"
#include "BLUI/Shell/BLScreenMakers.h"
#include "BLUI/Shell/BLTabBarController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include "ProfileTestSupport.h"

// Inside the fixture's namespace rather than using it: a using-directive
// would reach the files after this one in a unity batch.
namespace profiletest {

namespace {

// Installs itself as the shared application delegate when built and clears that slot when
// destroyed, so it must outlive every tap that could reach it. Only logout() does anything: it
// bumps a counter. The other overrides do nothing, and tabBarController() returns null.
class CountingDelegate final : public BLApplicationDelegate {
public:
    CountingDelegate() { BLApplicationDelegate::setShared(this); }
    ~CountingDelegate() { BLApplicationDelegate::setShared(nullptr); }
    // Raised only by logout(). The sign-out test reads 0 after cancel and 1 after confirm.
    int logouts = 0;
    void restoreRootViewController() override {}
    void logout() override { ++logouts; }
    BLTabBarController* tabBarController() const override { return nullptr; }
    bool openFromNotificationBar() const override { return false; }
    void setOpenFromNotificationBar(bool) override {}
};

// A root tab bar with settings at the root of its one tab.
class SettingsTabBar : public BLTabBarController {
public:
    // Calls platform::TabBarController::viewDidLoad directly rather than BLTabBarController's own
    // version. It then builds a single tab: a navigation controller whose root is settings.
    void viewDidLoad() override
    {
        platform::TabBarController::viewDidLoad();
        setViewControllers({new BLNavigationController(new BLSettingViewController)});
    }
};

// Returns whatever tab bar the test stores in `tabs`. This lets code that asks the shared delegate
// for the tab bar reach the stack that settings sits on.
class TabsDelegate final : public BLApplicationDelegate {
public:
    TabsDelegate() { BLApplicationDelegate::setShared(this); }
    ~TabsDelegate() { BLApplicationDelegate::setShared(nullptr); }
    // QPointer goes null when the tab bar is deleted, so tabBarController() then returns null
    // instead of a dangling pointer.
    QPointer<BLTabBarController> tabs;
    void restoreRootViewController() override {}
    void logout() override {}
    BLTabBarController* tabBarController() const override { return tabs; }
    bool openFromNotificationBar() const override { return false; }
    void setOpenFromNotificationBar(bool) override {}
};

// Taps `times` times with 100 ms of settling after each tap. A final full settle lets anything the
// taps started, such as a push or a presentation, finish before the caller checks.
void tapTimes(bltest::ScreenHarness& harness, QWidget* view, int times)
{
    for (int i = 0; i < times; ++i) {
        harness.tap(view);
        harness.settle(std::chrono::milliseconds(100));
    }
    harness.settle();
}

} // namespace

// On a 320-point-wide screen, checks the two one-row sections. The about row has an arrow and its
// title starts at x = 12. The sign-out row has no arrow and its title is centred at 160, which is
// half of 320. Rows are 50 points high.
TEST(Settings, TwoRowsLeftWithArrowAndCentred)
{
    bltest::ScreenHarness harness("320x480@2");
    auto* settings = harness.show<BLSettingViewController>();
    EXPECT_EQ(settings->navigationBar()->titleLabel()->text(), QStringLiteral("设置"));
    auto* table = settings->tableView();
    ASSERT_EQ(table->numberOfSections(), 2);
    auto* about = static_cast<BLSettingListTableViewCell*>(table->cellForRowAtIndexPath({0, 0}));
    auto* logout = static_cast<BLSettingListTableViewCell*>(table->cellForRowAtIndexPath({1, 0}));
    EXPECT_EQ(about->setttingTitleLabel()->text(), QStringLiteral("关于声屿Live"));
    EXPECT_FALSE(about->detailArrowImageView()->isHidden());
    EXPECT_DOUBLE_EQ(platform::frame(about->setttingTitleLabel()).left(), 12);
    EXPECT_EQ(logout->setttingTitleLabel()->text(), QStringLiteral("退出登录"));
    EXPECT_TRUE(logout->detailArrowImageView()->isHidden());
    const QRectF title = platform::frame(logout->setttingTitleLabel());
    EXPECT_NEAR(title.center().x(), 160, 0.5);
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 50);
    harness.grab(QStringLiteral("profile-settings-320"));
}

TEST(Settings, CancelKeepsTheUserSignedInAndConfirmSignsOut)
{
    // Declared before the harness, so it is destroyed after it and stays the shared delegate while
    // the screen is torn down.
    CountingDelegate app;
    bltest::ScreenHarness harness("375x667@2");
    auto* settings = harness.show<BLSettingViewController>();
    harness.tap(settings->tableView()->cellForRowAtIndexPath({1, 0}));
    harness.settle();
    auto* alert = shownAlert(harness);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), QStringLiteral("退出登录？"));
    // Button 0 cancels: logout() is not called and settings is still on top. Below, button 1
    // confirms and logout() runs once.
    harness.tap(alert->buttonAtIndex(0));
    harness.settle();
    EXPECT_EQ(app.logouts, 0);
    EXPECT_EQ(harness.navigationController()->topViewController(), settings);

    harness.tap(settings->tableView()->cellForRowAtIndexPath({1, 0}));
    harness.settle();
    // Not null-checked, because the first half already asserted that the same tap shows the alert.
    harness.tap(shownAlert(harness)->buttonAtIndex(1));
    harness.settle();
    EXPECT_EQ(app.logouts, 1);
}

// The hidden spot opens the global feed through the router, on the
// selected tab's stack, where settings is.
TEST(Settings, ThreeTapsOnTheHiddenSpotOpenTheGlobalFeed)
{
    bltest::ScreenHarness harness("375x667@2");
    // Keeps a copy of the shared makers so the counting maker installed below can be put back at
    // the end. The lambda captures a local by reference, so it must not outlive this test.
    const BLScreenMakers previousMakers = BLScreenMakers::shared();
    int feedsMade = 0;
    BLScreenMakers::shared().testDiscovery = [&feedsMade] {
        ++feedsMade;
        return new BLTestDiscoveryViewController;
    };
    TabsDelegate app;
    app.tabs = new SettingsTabBar;
    // The window shows the tab bar as its root, and settling runs viewDidLoad, which builds the
    // settings tab.
    harness.window().setRootViewController(app.tabs);
    harness.settle();
    auto* navigation = qobject_cast<platform::NavigationController*>(app.tabs->selectedViewController());
    ASSERT_NE(navigation, nullptr);
    auto* spot = harness.child<QWidget>(QStringLiteral("hiddenSpot"));
    ASSERT_NE(spot, nullptr);
    // Two taps are not enough: the selected tab's stack still holds only settings.
    tapTimes(harness, spot, 2);
    EXPECT_EQ(navigation->viewControllers().size(), 1);
    // A one-second pause between the bursts. After it, three taps make exactly one feed through
    // the installed maker, and that feed ends up on top of the same navigation stack.
    harness.settle(std::chrono::seconds(1));
    tapTimes(harness, spot, 3);
    EXPECT_EQ(feedsMade, 1) << "made by the router's maker";
    EXPECT_NE(qobject_cast<BLTestDiscoveryViewController*>(navigation->topViewController()), nullptr);
    // Clears the root before the makers are restored and before `app`, declared after the harness,
    // is destroyed first.
    harness.window().setRootViewController(nullptr);
    BLScreenMakers::shared() = previousMakers;
}

TEST(AboutPage, TheVersionLineAndFiveTapsOnTheLogo)
{
    bltest::ScreenHarness harness("320x480@2");
    auto* about = harness.show<BLAboutAppViewController>();
    // The expected line is the display name, a space, the short version and "版". For example, a
    // name N and version 1.2 give "N 1.2版".
    EXPECT_EQ(about->appInfoLabel()->text(),
              BLHttpSettings::bundleDisplayName() + QStringLiteral(" ") + BLHttpSettings::bundleShortVersion()
                  + QStringLiteral("版"));
    EXPECT_EQ(about->appSloganLabel()->text(), QStringLiteral("来声屿Live，听顶级大咖亲口跟你讲"));
    EXPECT_DOUBLE_EQ(platform::frame(about->logoImageView()).top(), 124);
    // On the 480-point-high screen the footer starts 56 points above the bottom, at 424.
    EXPECT_DOUBLE_EQ(platform::frame(about->footerLabel()).top(), 480 - 56);

    // Four taps present nothing. After a one-second pause, five taps present the log screen over
    // the page's navigation controller.
    tapTimes(harness, about->logoImageView(), 4);
    auto* navigation = harness.navigationController();
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    harness.settle(std::chrono::seconds(1));
    tapTimes(harness, about->logoImageView(), 5);
    EXPECT_NE(qobject_cast<BLLogViewController*>(navigation->presentedViewController()), nullptr)
        << "presented over the page's stack";
    harness.grab(QStringLiteral("profile-about-320"));
}

} // namespace profiletest
