// The global feed: no cache, banners or events; an empty feed is an empty
// table; its pull-down still answers after the page went.
#include "BLCore/BLClick.h"
#include "BLUI/Discovery/BLTestDiscoveryViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Refresh.h"
#include "sdk/analytics/RecordingAnalyticsClient.h"

#include "support/TestSupport.h"

#include "DiscoveryFixture.h"

namespace {

// The only path the global feed should ever request.
const QString kGlobal = QStringLiteral("/room/globalTimeline");

class GlobalFeed : public discoverytest::DiscoveryTest {};

} // namespace

TEST_F(GlobalFeed, AFreshPageAsksOnlyForTheGlobalTimeline)
{
    // A feed cache is written first to show that the global feed ignores it: it makes one request
    // and shows zero rows from an empty page.
    discoverytest::writeFeedCache(discoverytest::cards(2, 50));
    answer(kGlobal, bltest::CannedReply::envelope(200, QStringLiteral("ok"), discoverytest::pageBody({})));
    BLClick::client().clear();
    bltest::ScreenHarness harness;
    harness.show<BLViewController>();
    auto* page = harness.show<BLTestDiscoveryViewController>();
    ASSERT_TRUE(waitForRequests(kGlobal, 1, harness));
    // Counts requests to every path, so banners or the home timeline would raise it above one.
    EXPECT_EQ(server.requests().size(), 1) << "no banners, no home timeline";
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(page->tableView()->isShowingEmptyDataSet());
    EXPECT_EQ(page->tableView()->tableHeaderView(), nullptr);
    // With no header view the table starts at 64.
    EXPECT_DOUBLE_EQ(platform::frame(page->tableView()).top(), 64);
    EXPECT_TRUE(BLClick::client().events().isEmpty());

    answer(kGlobal, bltest::CannedReply::envelope(200, QStringLiteral("ok"),
                                                  discoverytest::pageBody(discoverytest::cards(20))));
    // Ends the refresh left from opening before beginning another; the second request on the path
    // confirms the pull-down ran.
    page->refreshHeader()->endRefreshing();
    page->refreshHeader()->beginRefreshing();
    ASSERT_TRUE(waitForRequests(kGlobal, 2, harness));
    answer(kGlobal, bltest::CannedReply::envelope(200, QStringLiteral("ok"),
                                                  discoverytest::pageBody(discoverytest::cards(20, 21))));
    page->pullUp();
    ASSERT_TRUE(waitForRequests(kGlobal, 3, harness));
    // After a pull-up the two pages add up to 40 rows; the next pull-down replaces them with one
    // page of 20.
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 40);
    page->refreshHeader()->beginRefreshing();
    ASSERT_TRUE(waitForRequests(kGlobal, 4, harness));
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 20);
    EXPECT_EQ(page->pageCount(), 2);
}

TEST_F(GlobalFeed, ItsRoomsCloseToTheRoot)
{
    answer(kGlobal, bltest::CannedReply::envelope(200, QStringLiteral("ok"),
                                                  discoverytest::pageBody(discoverytest::cards(1))));
    bltest::ScreenHarness harness;
    harness.show<BLViewController>();
    auto* page = harness.show<BLTestDiscoveryViewController>();
    ASSERT_TRUE(waitForRequests(kGlobal, 1, harness));
    // Tapping the single row opens its room with no close flag.
    harness.tap(page->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_EQ(jumps.size(), 1);
    EXPECT_FALSE(jumps.first().hasClose);
}

TEST_F(GlobalFeed, ThePageLivesUntilItsPullDownAnswers)
{
    answer(kGlobal, bltest::CannedReply::envelope(500, QStringLiteral("全站开小差了")));
    bltest::ScreenHarness harness;
    harness.show<BLViewController>();
    harness.show<BLTestDiscoveryViewController>();
    // The feed is popped before its first request is even waited for; its failure toast must still
    // appear, so the page stays alive until the pull-down answers.
    harness.navigationController()->popViewController(false);
    ASSERT_TRUE(waitForRequests(kGlobal, 1, harness));
    EXPECT_EQ(toasts(harness).value(0), QStringLiteral("全站开小差了"));
}
