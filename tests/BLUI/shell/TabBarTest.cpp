/*
 * These tests run the tab controller inside a real platform window against a loopback HTTP server
 * whose default handler answers every request with a 200 envelope. SetUp points the API root at
 * that server and signs out, and TearDown undoes both, so each test starts with no stored user.
 * showTabs builds the window and controller, and barOfTab finds the bar on a tab's top page. The
 * tests cover which button each bar marks, home taps and feed refreshes, the centre button's page
 * choice, the status bar, and layout at two screen sizes. A last test checks how the splash page
 * picks its logo.
 */
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLCore/BLHttpSettings.h"
#include "support/LoopbackHttpServer.h"
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Discovery/BLDiscoveryViewController.h"
#include "BLUI/Profile/BLMeViewController.h"
#include "BLUI/Publish/BLEnterInviteCodeViewController.h"
#include "BLUI/Publish/BLPublishLiveViewController.h"
#include "BLUI/Shell/BLSplashViewController.h"
#include "BLUI/Common/BLTabBar.h"
#include "BLUI/Shell/BLTabBarController.h"
#include "platform/ui/Refresh.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Window.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

class TabBarTest : public ::testing::Test {
protected:
    // The API root is set before any controller exists, so the feed's first load already reaches
    // the loopback server.
    void SetUp() override
    {
        BLHttpSettings::setApiRoot(server.apiRoot());
        server.setHandler([](const bltest::RecordedRequest&) { return bltest::CannedReply::envelope(200); });
        BLUserInfo::removeUser();
    }
    void TearDown() override
    {
        // The window goes first and events are processed before the API root is cleared, so
        // anything that teardown queues still runs while the root points at the server.
        window.reset();
        bltest::processEvents();
        BLHttpSettings::setApiRoot(QString());
        BLUserInfo::removeUser();
    }

    // The fixture keeps tabs as a raw pointer and never deletes it; only the window is reset.
    BLTabBarController* showTabs()
    {
        window = std::make_unique<platform::Window>();
        tabs = new BLTabBarController;
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        return tabs;
    }
    // Each tab is a navigation controller, and the bar is looked up by object name inside its top
    // page's view, so each page has its own bar. This needs showTabs first and a valid index; a
    // failed cast would be dereferenced.
    BLTabBar* barOfTab(int index)
    {
        auto* stack = qobject_cast<BLNavigationController*>(tabs->viewControllers().at(index));
        return stack->topViewController()->view()->findChild<BLTabBar*>(QStringLiteral("tabBar"));
    }
    // This counts every feed request the server recorded since the test began, because the record
    // is never cleared.
    int feedRequests() const
    {
        int count = 0;
        for (const auto& request : server.requests())
            count += request.path.endsWith(QStringLiteral("/room/homeTimeline")) ? 1 : 0;
        return count;
    }
    static void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

    // server is declared before window, so it is built first and destroyed last, outliving any
    // request the window's pages make.
    bltest::LoopbackHttpServer server;
    std::unique_ptr<platform::Window> window;
    BLTabBarController* tabs = nullptr;
};

} // namespace

TEST_F(TabBarTest, TwoTabsEachARootPageWithItsOwnBarMarked)
{
    showTabs();
    ASSERT_EQ(tabs->viewControllers().size(), 2);
    auto* first = qobject_cast<BLNavigationController*>(tabs->viewControllers().at(0));
    auto* second = qobject_cast<BLNavigationController*>(tabs->viewControllers().at(1));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(qobject_cast<BLDiscoveryViewController*>(first->topViewController()));
    EXPECT_TRUE(qobject_cast<BLMeViewController*>(second->topViewController()));
    // After switching to the second tab, each bar still marks only its own page: tab 0's bar marks
    // home and tab 1's bar marks the own page.
    tabs->setSelectedIndex(1);
    EXPECT_TRUE(barOfTab(0)->buttonsArray().at(0)->isSelected());
    EXPECT_FALSE(barOfTab(0)->buttonsArray().at(1)->isSelected());
    EXPECT_TRUE(barOfTab(1)->buttonsArray().at(1)->isSelected());
    EXPECT_FALSE(barOfTab(1)->buttonsArray().at(0)->isSelected());
}

TEST_F(TabBarTest, SelectTypeOutsideTheButtonsChangesNothing)
{
    BLTabBar bar;
    // None of -1, 2 or 7 is a button index in use here, so none of them may mark anything.
    for (int index : {-1, 2, 7})
        bar.setSelectType(index);
    for (BLBarButton* button : bar.buttonsArray())
        EXPECT_FALSE(button->isSelected());
    // Marking 1 and then 0 leaves both marked.
    bar.setSelectType(1);
    bar.setSelectType(0);
    // Marks add up: the bar never clears one.
    EXPECT_TRUE(bar.buttonsArray().at(0)->isSelected());
    EXPECT_TRUE(bar.buttonsArray().at(1)->isSelected());
}

TEST_F(TabBarTest, HomeRefreshesTheFeedOnlyOnTheDiscoveryBar)
{
    showTabs();
    // The feed refreshes once when it loads; wait until that is over.
    auto* feed = qobject_cast<BLDiscoveryViewController*>(
        qobject_cast<BLNavigationController*>(tabs->viewControllers().at(0))->topViewController());
    // The load's own refresh must be finished before any tap, or its request would be counted
    // against the taps below.
    ASSERT_TRUE(bltest::waitUntil([&] {
        return feedRequests() == 1 && !feed->refreshHeader()->isRefreshing();
    }));
    // The own-page button on the discovery bar only switches tabs.
    tap(barOfTab(0)->buttonsArray().at(1)); // own page
    EXPECT_EQ(tabs->selectedIndex(), 1);
    // Home pressed on the own page's bar switches back without refreshing; the count must still be
    // 1 at this point.
    tap(barOfTab(1)->buttonsArray().at(0)); // home, from the own page's bar
    EXPECT_EQ(tabs->selectedIndex(), 0);
    // Home pressed while the discovery page already shows is the only tap that refreshes, which
    // takes the count to 2.
    tap(barOfTab(0)->buttonsArray().at(0)); // home, on the discovery page
    EXPECT_EQ(tabs->selectedIndex(), 0);
    ASSERT_TRUE(bltest::waitUntil([&] { return feedRequests() == 2; }));
    // A predicate that never holds just waits 200 ms, giving any extra request time to arrive
    // before the count is checked again.
    bltest::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(feedRequests(), 2);
}

TEST_F(TabBarTest, CentreButtonReadsTheHostFlagAtTapTimeOnePageAtATime)
{
    showTabs();
    // Uid 9 is saved without the anchor flag, so the centre button opens the invite-code page.
    BLUser user;
    user.setUid(9);
    BLUserInfo::saveUser(user);
    tap(barOfTab(0)->liveButton());
    auto* presented = qobject_cast<BLNavigationController*>(tabs->presentedViewController());
    ASSERT_NE(presented, nullptr);
    EXPECT_TRUE(qobject_cast<BLEnterInviteCodeViewController*>(presented->topViewController()));
    // A second tap while the page is up opens nothing more.
    tabs->showLiveViewController();
    EXPECT_EQ(tabs->presentedViewController(), presented);

    // The dismissal is not animated and the transitions are finished, so the next tap finds
    // nothing presented.
    presented->topViewController()->dismissViewController(false);
    window->finishTransitions();
    bltest::processEvents();
    // The flag changes only after the tabs were built; the publish page that follows shows the
    // flag is read when the button is tapped.
    user.setAnchor(true);
    BLUserInfo::saveUser(user);
    tap(barOfTab(0)->liveButton());
    presented = qobject_cast<BLNavigationController*>(tabs->presentedViewController());
    ASSERT_NE(presented, nullptr);
    EXPECT_TRUE(qobject_cast<BLPublishLiveViewController*>(presented->topViewController()));
}

TEST_F(TabBarTest, TheStatusBarFollowsTheSelectedTab)
{
    showTabs();
    auto* me = qobject_cast<BLViewController*>(
        qobject_cast<BLNavigationController*>(tabs->viewControllers().at(1))->topViewController());
    // Hiding the status bar from the unselected own page leaves the window's bar visible until
    // that tab is selected.
    me->setStatusBarStyle(BLViewController::StatusBarStyle::Hidden);
    EXPECT_FALSE(window->statusBar()->isStatusBarHidden());
    tabs->setSelectedIndex(1);
    EXPECT_EQ(window->statusBarViewController(), me);
    EXPECT_TRUE(window->statusBar()->isStatusBarHidden());
    tabs->setSelectedIndex(0);
    EXPECT_FALSE(window->statusBar()->isStatusBarHidden());
}

TEST_F(TabBarTest, GeometryAtTheNarrowestAndTheWidestScreen)
{
    for (const QByteArray& screen : {QByteArray("320x568@2"), QByteArray("414x736@2")}) {
        SCOPED_TRACE(screen.constData());
        // BL_SCREEN is set only for this iteration, before showTabs creates the window at that
        // size.
        bltest::ScopedEnv size("BL_SCREEN", screen);
        showTabs();
        BLTabBar* bar = barOfTab(0);
        const double width = window->width();
        // The bar is 56 high and spans the window at its bottom edge; at 320 wide it is the
        // rectangle (0, height - 56, 320, 56).
        EXPECT_EQ(bar->geometry(), QRect(0, window->height() - 56, int(width), 56));
        const QRect live = bar->liveButton()->geometry();
        // The centre button is a third of the width and centred; at 320 wide that is about 106.7
        // wide, centred on 160.
        EXPECT_NEAR(live.width(), width / 3, 1);
        EXPECT_NEAR(live.center().x(), width / 2, 1);
        // QRect::bottom() is top + height - 1, so 55 is the bar's last row in bar coordinates.
        EXPECT_EQ(live.bottom(), 55);
        const QRect home = bar->buttonsArray().at(0)->geometry();
        const QRect me = bar->buttonsArray().at(1)->geometry();
        EXPECT_EQ(home.left(), 0);
        // right() + 1 is the first column past a rect, so home ends where the centre button
        // begins, and the own button runs on to the right edge.
        EXPECT_NEAR(home.right() + 1, live.left(), 1);
        EXPECT_NEAR(me.left(), live.right() + 1, 1);
        EXPECT_EQ(me.right() + 1, int(width));
        EXPECT_EQ(home.height(), 56);
        // The pictures fit the bar: nothing of them is clipped at its top.
        const QRect background = bar->backgroundImageView()->geometry();
        EXPECT_GE(background.top(), 0);
        EXPECT_EQ(background.bottom(), 55);
        EXPECT_NEAR(background.center().x(), width / 2, 1);
        EXPECT_FALSE(bar->backgroundImageView()->image().isPlaceholder());
        EXPECT_GE(live.top(), 0);
        const QRectF picture = bar->liveButton()->imageRect();
        EXPECT_GE(picture.top(), 0);
        EXPECT_LE(picture.bottom(), live.height());
        EXPECT_EQ(bar->liveButton()->imageName(platform::Button::Normal), QStringLiteral("tab_broadcast_n"));
        EXPECT_FALSE(bar->liveButton()->currentImage().isPlaceholder());
        // Each screen size gets a new window, and the old one's queued events are processed before
        // the next iteration.
        window.reset();
        bltest::processEvents();
    }
}

TEST(BLSplashViewController, PicksTheLogoByScreenHeight)
{
    // 812 maps back to the _6 logo rather than a name of its own.
    const QList<std::pair<double, QString>> cases{{480, QStringLiteral("start_page_logo_4")},
                                                  {568, QStringLiteral("start_page_logo_5")},
                                                  {667, QStringLiteral("start_page_logo_6")},
                                                  {736, QStringLiteral("start_page_logo_6plus")},
                                                  {812, QStringLiteral("start_page_logo_6")}};
    for (const auto& [height, name] : cases)
        EXPECT_EQ(BLSplashViewController::logoImageNameForScreenHeight(height), name) << height;

    // The splash page built at the default test screen must load a real logo image, not a
    // placeholder.
    BLSplashViewController splash;
    auto* logo = splash.view()->findChild<platform::ImageView*>(QStringLiteral("logoImageView"));
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(logo->image().isPlaceholder());
}
