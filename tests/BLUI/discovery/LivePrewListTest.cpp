// The upcoming-lives list: rows from the service, the empty state, paging
// and where its rooms close to.
#include "BLUI/Common/BLTableEmptyView.h"
#include "BLUI/Discovery/BLLivePrewCell.h"
#include "BLUI/Discovery/BLLivePrewViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Refresh.h"

#include "DiscoveryFixture.h"

using discoverytest::Card;

namespace {

// Every canned answer, request count and recorded request in this file is keyed by this path, so
// each test's pages reach the list only through it.
const QString kPreview = QStringLiteral("/room/preview_timeline");

// Builds count records for rooms with consecutive ids from firstRoomId, e.g. notices(3) gives
// rooms 100, 101 and 102. Titles use the loop index rather than the id, so notices(1, 200) gives
// room 200 the title index 0.
QJsonArray notices(int count, qint64 firstRoomId = 100)
{
    QJsonArray records;
    for (int i = 0; i < count; ++i) {
        Card card;
        card.roomId = firstRoomId + i;
        card.state = 1;
        card.title = QStringLiteral("预告%1").arg(i);
        records.append(QJsonObject{{"userResp", card.user()}, {"roomResq", card.room()}});
    }
    return records;
}

// Wraps the records in a code-200 "ok" envelope around the fixture's page body; an empty array
// gives a well-formed page with no rows.
bltest::CannedReply page(const QJsonArray& records)
{
    return bltest::CannedReply::envelope(200, QStringLiteral("ok"), discoverytest::pageBody(records));
}

class LivePrewList : public discoverytest::DiscoveryTest {
protected:
    // Pushes the list over a root screen so that it can be popped and a room can be pushed over
    // it; the room test expects three screens for this reason. EXPECT rather than ASSERT is used
    // because gtest's ASSERT macros only compile in functions returning void.
    BLLivePrewViewController* open(bltest::ScreenHarness& harness)
    {
        harness.show<BLViewController>();
        auto* list = harness.show<BLLivePrewViewController>();
        EXPECT_TRUE(waitForRequests(kPreview, 1, harness));
        return list;
    }
    static BLLivePrewCell* cell(BLLivePrewViewController* list, int row)
    {
        // Index paths are {section, row}. The qobject_cast yields null for a missing row or
        // another cell type, so callers check the row count first.
        return qobject_cast<BLLivePrewCell*>(list->tableView()->cellForRowAtIndexPath({0, row}));
    }
};

} // namespace

TEST_F(LivePrewList, RowsShowTheLivesAndTheLastHasNoSeparator)
{
    // The answer is queued before open() because open() waits for the first request.
    answer(kPreview, page(notices(3)));
    bltest::ScreenHarness harness;
    auto* list = open(harness);
    EXPECT_EQ(list->navigationBar()->titleLabel()->text(), QStringLiteral("我是预告"));
    // ASSERT stops the test here so that cell(list, 2) is never dereferenced when fewer than three
    // rows came.
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(cell(list, 0)->titleLabel()->text(), QStringLiteral("预告0"));
    EXPECT_EQ(cell(list, 0)->nameLabel()->text(), QStringLiteral("晚风"));
    EXPECT_FALSE(cell(list, 0)->cellSeparatorView()->isHidden());
    EXPECT_TRUE(cell(list, 2)->cellSeparatorView()->isHidden());
    // This pins the row layout: the second row begins 96 points down.
    EXPECT_DOUBLE_EQ(list->tableView()->rectForRowAtIndexPath({0, 1}).top(), 96);
    EXPECT_EQ(field(requestsTo(kPreview).at(0), QStringLiteral("pageNo")), QStringLiteral("1"));
}

TEST_F(LivePrewList, AnEmptyFirstPageShowsTheEmptyStateAndStillPullsDown)
{
    // No answer is queued for kPreview here, so the first page is expected to come back with no
    // rows. The 320-wide screen is also the one grabbed as an image.
    bltest::ScreenHarness harness("320x480@2");
    auto* list = open(harness);
    ASSERT_TRUE(list->tableView()->isShowingEmptyDataSet());
    auto* empty = qobject_cast<BLTableEmptyView*>(list->tableView()->emptyDataSetView());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->label()->text(), QStringLiteral("预告正在调整Ta的排期，马上过来"));
    // With no rows the footer stays hidden, but scrolling stays enabled so that the header can
    // still be pulled; the second half of the test relies on this.
    EXPECT_TRUE(platform::refreshFooter(list->tableView())->isHidden());
    EXPECT_TRUE(list->tableView()->isScrollEnabled());
    harness.grab(QStringLiteral("live-prew-empty-320"));

    answer(kPreview, page(notices(2)));
    platform::refreshHeader(list->tableView())->beginRefreshing();
    ASSERT_TRUE(waitForRequests(kPreview, 2, harness));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
    // The footer comes back once a pull-down brings rows.
    EXPECT_FALSE(platform::refreshFooter(list->tableView())->isHidden());
}

TEST_F(LivePrewList, AnEmptyFurtherPageKeepsTheRowsAndSaysSo)
{
    // A full first page of 20 rows leaves the footer pullable, so fetchDataForPullUp asks for page
    // 2.
    answer(kPreview, page(notices(20)));
    bltest::ScreenHarness harness;
    auto* list = open(harness);
    // Room 200 does not clash with rooms 100 to 119 of the first page, so the row count can only
    // be 21 if the page was appended.
    answer(kPreview, page(notices(1, 200)));
    list->fetchDataForPullUp();
    ASSERT_TRUE(waitForRequests(kPreview, 2, harness));
    EXPECT_EQ(field(requestsTo(kPreview).at(1), QStringLiteral("pageNo")), QStringLiteral("2"));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 21);
    answer(kPreview, page({}));
    list->fetchDataForPullUp();
    ASSERT_TRUE(waitForRequests(kPreview, 3, harness));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 21);
    // value(0) returns an empty string when no toast was shown, so a missing toast fails the
    // comparison instead of crashing.
    EXPECT_EQ(toasts(harness).value(0), QStringLiteral("没有更多数据了"));
    // A failed further page also keeps the 21 rows; the toast carries the service's own message.
    answer(kPreview, bltest::CannedReply::envelope(500, QStringLiteral("预告开小差了")));
    list->fetchDataForPullUp();
    ASSERT_TRUE(waitForRequests(kPreview, 4, harness));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 21);
    EXPECT_EQ(toasts(harness).value(0), QStringLiteral("预告开小差了"));
}

TEST_F(LivePrewList, ARoomOpenedHereClosesBackToTheList)
{
    answer(kPreview, page(notices(1)));
    bltest::ScreenHarness harness;
    auto* list = open(harness);
    // The only row is room 100. The fixture records the jump with its id, its force flag and its
    // close and failure callbacks.
    harness.tap(list->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_EQ(jumps.size(), 1);
    EXPECT_EQ(jumps.first().id, 100);
    EXPECT_TRUE(jumps.first().force);
    // The room screen the router pushed calls the close callback.
    harness.show<BLViewController>();
    // The stack holds the root, the list and the room screen shown just above.
    ASSERT_EQ(harness.navigationController()->viewControllers().size(), 3);
    jumps.first().close();
    harness.settle();
    EXPECT_EQ(harness.navigationController()->topViewController(), list);
    // The failure callback is still callable after the close; its message appears as a toast after
    // a short settle.
    jumps.first().failure(QStringLiteral("房间信息错误"));
    harness.settle(std::chrono::milliseconds(10));
    EXPECT_EQ(toasts(harness).value(0), QStringLiteral("房间信息错误"));
}
