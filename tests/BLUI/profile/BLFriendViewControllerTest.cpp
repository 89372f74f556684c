// The follow and fan lists: rows from the service, the footer by page,
// the follow button that waits for the server, the empty texts, and a
// reload from page 1 on every appearance.
#include "BLBusiness/Services/BLFriendService.h"
#include "BLUI/Common/BLTableEmptyView.h"
#include "BLUI/Common/BLFollowButton.h"
#include "BLUI/Common/BLTableTarget.h"
#include "BLUI/Profile/BLFriendTableViewCell.h"
#include "BLUI/Profile/BLFriendViewController.h"
#include "BLUI/Profile/BLGuestViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Refresh.h"

#include "ProfileTestSupport.h"

#include <QPointer>

// Inside the fixture's namespace rather than using it: a using-directive
// would reach the files after this one in a unity batch.
namespace profiletest {

namespace {

QJsonArray friends(int count, bool followed)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"follow", followed}, {"user", userJson(50 + i, QStringLiteral("粉丝%1").arg(i))}});
    return list;
}

// Scrolls the table to the content offset and lays its rows out.
void scrollTo(platform::TableView* table, double y)
{
    // Lays the table out right after moving it, so the cells for the new offset exist before a
    // test reads a cell or scrolls again.
    table->setContentOffset(QPointF(0, y));
    platform::layoutIfNeeded(table);
}

class FriendList : public ProfileScreenTest {
protected:
    // Shows the follow list (true) or the fan list (false) and waits until page one has shaped the
    // table, either as a section or as the empty view. Then it waits until the header stops
    // refreshing, so each test starts from a settled page one. Only the first wait is checked; the
    // second one may time out without failing the test.
    BLFriendViewController* showList(bltest::ScreenHarness& harness, bool followList)
    {
        auto* list = harness.show<BLFriendViewController>(followList);
        EXPECT_TRUE(waitFor(harness, [&] {
            return list->tableView()->numberOfSections() > 0 || list->tableView()->isShowingEmptyDataSet();
        }));
        waitFor(harness, [&] { return !list->header()->isRefreshing(); });
        return list;
    }
    // Hands back whatever visibleCell finds, cast to a friend cell. Tests assert that it is not
    // null before they touch it.
    BLFriendTableViewCell* cellAt(BLFriendViewController* list, int row)
    {
        return static_cast<BLFriendTableViewCell*>(visibleCell(list->tableView(), row));
    }
};

} // namespace

// A page of exactly 20 rows keeps the footer, because more rows may follow. An empty next page
// hides the footer and adds no rows.
TEST_F(FriendList, AFullPageKeepsTheFooterAndTheNextShortPageHidesIt)
{
    answer(QStringLiteral("/userrelation/getfollowers"), pageBody(friends(20, false)));
    bltest::ScreenHarness harness("320x480@2");
    auto* list = showList(harness, false);
    EXPECT_EQ(list->navigationBar()->titleLabel()->text(), QStringLiteral("我的粉丝"));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 20);
    EXPECT_FALSE(list->footer()->isHidden());
    // The first fan-list request is expected to carry a uid field of 7.
    const auto asked = requestsTo(QStringLiteral("/userrelation/getfollowers")).first();
    EXPECT_TRUE(asked.fields().contains({QStringLiteral("uid"), QStringLiteral("7")}));
    EXPECT_EQ(list->friendService()->ownedRequestCount(), 0) << "answered requests are forgotten";

    // The next answer is empty. The pull-up started below gets it, and the footer then hides while
    // the 20 rows stay.
    answer(QStringLiteral("/userrelation/getfollowers"), pageBody({}));
    list->footer()->beginRefreshing();
    EXPECT_TRUE(waitFor(harness, [&] { return list->footer()->isHidden(); }));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 20);
    // Only the last row, 19, hides its separator line; row 0 keeps it.
    BLFriendTableViewCell* last = cellAt(list, 19);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->separatorView()->isHidden()) << "the last row draws no line";
    BLFriendTableViewCell* first = cellAt(list, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->separatorView()->isHidden());
}

// The page records each list request while it runs: a pull-up that a
// pull-down stops never answers, and leaves the record as well.
TEST_F(FriendList, APullUpStoppedByAPullDownLeavesTheRequestRecord)
{
    const QString path = QStringLiteral("/userrelation/getfollows");
    answer(path, pageBody(friends(20, false)));
    bltest::ScreenHarness harness("375x667@2");
    auto* list = showList(harness, true);
    ASSERT_FALSE(list->footer()->isHidden());
    EXPECT_TRUE(list->serviceArray().isEmpty());

    // A hanging reply is never answered, so the pull-up started below stays in flight until the
    // pull-down stops it.
    Reply held;
    held.hang = true;
    replies.insert(path, held);
    list->footer()->beginRefreshing();
    // Two requests means page one plus the pull-up that now hangs.
    ASSERT_TRUE(waitFor(harness, [&] { return requestCount(path) == 2; }));
    ASSERT_EQ(list->requestIdsOf(list->friendService()).size(), 1) << "the pull-up is recorded while it runs";
    const QString pullUp = list->requestIdsOf(list->friendService()).first();

    // The pull-down gets a page of followed rows. fetchDataForPullDown is called directly instead
    // of dragging the header.
    answer(path, pageBody(friends(20, true)));
    list->fetchDataForPullDown();
    ASSERT_TRUE(waitFor(harness, [&] { return requestCount(path) == 3 && !list->header()->isRefreshing(); }));
    // Waiting until the service owns no request also waits for the stopped pull-up to be let go.
    ASSERT_TRUE(waitFor(harness, [&] { return list->friendService()->ownedRequestCount() == 0; }));
    EXPECT_FALSE(list->requestIdsOf(list->friendService()).contains(pullUp)) << "a stopped pull-up stays recorded";
    EXPECT_TRUE(list->requestIdsOf(list->friendService()).isEmpty());
    EXPECT_TRUE(list->serviceArray().isEmpty());
}

// Coming back to the list asks again; a failed answer leaves the rows
// shown with their footer, so the next page can still be pulled.
TEST_F(FriendList, AFailedRefreshOnComingBackKeepsTheRowsAndTheirFooter)
{
    answer(QStringLiteral("/userrelation/getfollowers"), pageBody(friends(20, false)));
    bltest::ScreenHarness harness("375x667@2");
    auto* list = showList(harness, false);
    ASSERT_FALSE(list->footer()->isHidden());

    // The refresh fails with status 500, so the rows from the first answer have to survive it.
    answer(QStringLiteral("/userrelation/getfollowers"), "{}", 500, QStringLiteral("开小差了"));
    // Calling viewDidAppear directly stands in for coming back to the list. It is expected to send
    // a second fan-list request.
    list->viewDidAppear(false);
    EXPECT_TRUE(waitFor(harness, [&] { return requestsTo(QStringLiteral("/userrelation/getfollowers")).size() == 2; }));
    waitFor(harness, [&] { return !list->header()->isRefreshing(); });
    // After the failure, the 20 rows and the footer under them stay as they were.
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 20);
    EXPECT_FALSE(list->footer()->isHidden());
}

TEST_F(FriendList, FollowingChangesTheRowOnlyAfterTheServerAgrees)
{
    answer(QStringLiteral("/userrelation/getfollowers"), pageBody(friends(2, false)));
    bltest::ScreenHarness harness("320x480@2");
    auto* list = showList(harness, false);
    BLFriendTableViewCell* cell = cellAt(list, 0);
    EXPECT_EQ(cell->subTitleLabel()->text(), QStringLiteral("简介"));
    // Rows come from friends(2, false), so the button starts on the not-followed title.
    EXPECT_EQ(cell->followButton()->currentTitle(), QStringLiteral("＋关注"));

    // A failed follow shows a toast that puts a prefix before the server's message, and it leaves
    // the title as it was.
    fail(QStringLiteral("/userrelation/follow"), QStringLiteral("网络错误"));
    harness.tap(cell->followButton());
    EXPECT_TRUE(waitFor(harness, [&] { return !hud.toasts.isEmpty(); }));
    EXPECT_EQ(hud.lastToast(), QStringLiteral("关注失败 - 网络错误"));
    EXPECT_EQ(cell->followButton()->currentTitle(), QStringLiteral("＋关注"));
    // Toasts stay in hud.toasts after this, so the unfollow failure further down is the second
    // entry.
    letToastsGo(harness);

    answer(QStringLiteral("/userrelation/follow"), "{}");
    harness.tap(cell->followButton());
    // This is read right after the tap, before the event loop has delivered the answer, so the
    // title must not change yet.
    EXPECT_EQ(cell->followButton()->currentTitle(), QStringLiteral("＋关注")) << "not optimistic";
    EXPECT_TRUE(waitFor(harness, [&] { return cell->followButton()->isFollowed(); }));
    EXPECT_EQ(cell->followButton()->currentTitle(), QStringLiteral("已关注"));
    // A successful follow restyles the row in place. The list is still fetched only once.
    EXPECT_EQ(requestCount(QStringLiteral("/userrelation/getfollowers")), 1) << "no reload";

    fail(QStringLiteral("/userrelation/unfollow"), QStringLiteral("稍后再试"));
    harness.tap(cell->followButton());
    EXPECT_TRUE(waitFor(harness, [&] { return hud.toasts.size() == 2; }));
    EXPECT_EQ(hud.lastToast(), QStringLiteral("取消关注失败 - 稍后再试"));
}

// Runs once for follow and once for unfollow. The row starts in the opposite state, so the tap
// sends the request under test.
TEST_F(FriendList, ARefusedFollowTappedJustBeforeLeavingIsStillTold)
{
    for (const bool follow : {true, false}) {
        SCOPED_TRACE(follow ? "follow" : "unfollow");
        hud.toasts.clear();
        answer(QStringLiteral("/userrelation/getfollowers"), pageBody(friends(1, !follow)));
        bltest::ScreenHarness harness("320x480@2");
        // A plain screen goes under the list so that the pop further down has somewhere to go back
        // to.
        harness.show<BLViewController>();
        // The QPointer turns null once the popped list is destroyed. That is how the test knows
        // the list is gone before the refusal arrives.
        QPointer<BLFriendViewController> list = showList(harness, false);
        const QString path = follow ? QStringLiteral("/userrelation/follow") : QStringLiteral("/userrelation/unfollow");
        handlers.insert(path, [](const bltest::RecordedRequest&) {
            // The refusal comes with status 500 after a 300 ms delay, which leaves time to pop the
            // list first.
            Reply refusal = Reply::envelope(500, QStringLiteral("网络错误"));
            refusal.delayMs = 300;
            return refusal;
        });
        harness.tap(cellAt(list, 0)->followButton());
        ASSERT_TRUE(bltest::waitUntil([&] { return requestCount(path) == 1; }));
        harness.navigationController()->popViewController(false);
        ASSERT_TRUE(bltest::waitUntil([&] { return list.isNull(); })) << "the list is gone before the answer";
        // Even with the list destroyed, its refusal toast still appears, with the same prefix as
        // on a live list.
        EXPECT_TRUE(waitFor(harness, [&] { return !hud.toasts.isEmpty(); }));
        EXPECT_EQ(hud.lastToast(), follow ? QStringLiteral("关注失败 - 网络错误") : QStringLiteral("取消关注失败 - 网络错误"));
        server.clear();
    }
}

// A second tap while the first one's answer is held back sends nothing:
// the row shows the answer to the one request the service took.
TEST_F(FriendList, ASecondTapBeforeTheAnswerSendsNothing)
{
    // The row starts followed, so the first tap sends an unfollow.
    answer(QStringLiteral("/userrelation/getfollows"), pageBody(friends(1, true)));
    bltest::ScreenHarness harness("320x480@2");
    auto* list = showList(harness, true);
    BLFriendTableViewCell* cell = cellAt(list, 0);
    std::function<void()> release;
    Reply held = Reply::envelope(200);
    // Instead of answering, the held reply hands its answer to the test as release. Calling
    // release delivers the answer.
    held.heldBack = [&](std::function<void()> answer) { release = std::move(answer); };
    replies.insert(QStringLiteral("/userrelation/unfollow"), held);
    harness.tap(cell->followButton());
    ASSERT_TRUE(waitFor(harness, [&] { return bool(release); }));
    EXPECT_FALSE(cell->followButton()->isEnabled()) << "no tap while the unfollow is on its way";
    harness.tap(cell->followButton());
    // The 300 ms give a stray second request time to be sent, if the second tap were to send one.
    harness.settle(std::chrono::milliseconds(300));
    release();
    EXPECT_TRUE(waitFor(harness, [&] { return !cell->followButton()->isFollowed(); }));
    harness.settle(std::chrono::seconds(1));
    // Exactly one unfollow and no follow went out. The row ends not followed, tappable again and
    // with no toast.
    EXPECT_EQ(requestCount(QStringLiteral("/userrelation/unfollow")), 1);
    EXPECT_EQ(requestCount(QStringLiteral("/userrelation/follow")), 0);
    EXPECT_EQ(cell->followButton()->currentTitle(), QStringLiteral("＋关注"));
    EXPECT_TRUE(cell->followButton()->isEnabled());
    EXPECT_TRUE(hud.toasts.isEmpty());
}

// Each list kind gets an empty page and must show its own empty text in a BLTableEmptyView.
TEST_F(FriendList, EmptyListsSayWhichListIsEmpty)
{
    for (bool followList : {true, false}) {
        answer(followList ? QStringLiteral("/userrelation/getfollows") : QStringLiteral("/userrelation/getfollowers"),
               pageBody({}));
        bltest::ScreenHarness harness("320x480@2");
        auto* list = showList(harness, followList);
        ASSERT_TRUE(list->tableView()->isShowingEmptyDataSet());
        auto* empty = qobject_cast<BLTableEmptyView*>(list->tableView()->emptyDataSetView());
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->label()->text(), followList ? QStringLiteral("暂无关注") : QStringLiteral("暂无粉丝"));
    }
}

// Rows come from friends(3, true), so row 1 is user 51. Tapping it pushes a guest page for uid 51.
TEST_F(FriendList, EveryAppearanceReloadsPageOneAndARowOpensItsUser)
{
    answer(QStringLiteral("/userrelation/getfollows"), pageBody(friends(3, true)));
    bltest::ScreenHarness harness("375x667@2");
    auto* list = showList(harness, true);
    harness.tap(cellAt(list, 1));
    harness.settle();
    auto* guest = qobject_cast<BLGuestViewController*>(harness.navigationController()->topViewController());
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(guest->uid(), 51);

    // The answer for the reload has a single row. The row count dropping from 3 to 1 shows that
    // the appearance reloaded the list rather than adding to it.
    answer(QStringLiteral("/userrelation/getfollows"), pageBody(friends(1, false)));
    harness.navigationController()->popViewController(false);
    EXPECT_TRUE(waitFor(harness, [&] { return list->tableView()->numberOfRowsInSection(0) == 1; }));
    EXPECT_EQ(requestCount(QStringLiteral("/userrelation/getfollows")), 2);
    const auto again = requestsTo(QStringLiteral("/userrelation/getfollows")).last();
    // The reload asks for page 1, not for the page after the rows already shown.
    EXPECT_TRUE(again.fields().contains({QStringLiteral("pageNo"), QStringLiteral("1")}));
}

// A failed pull-down shows the server's message alone, without the prefix that follow toasts use,
// and keeps the 2 rows.
TEST_F(FriendList, AFailedPullDownToastsAndKeepsTheRows)
{
    answer(QStringLiteral("/userrelation/getfollows"), pageBody(friends(2, true)));
    bltest::ScreenHarness harness("320x480@2");
    auto* list = showList(harness, true);
    fail(QStringLiteral("/userrelation/getfollows"), QStringLiteral("服务器开小差了"));
    list->header()->beginRefreshing();
    EXPECT_TRUE(waitFor(harness, [&] { return !hud.toasts.isEmpty(); }));
    EXPECT_EQ(hud.lastToast(), QStringLiteral("服务器开小差了"));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
}

// Scrolling the 25-fan list down and up again and again keeps as many
// cells as the first round made: rows reuse the cells that left the screen.
TEST_F(FriendList, ScrollingDownAndUpReusesTheCells)
{
    answer(QStringLiteral("/userrelation/getfollowers"), pageBody(friends(25, false)));
    bltest::ScreenHarness harness("375x667@2");
    auto* list = showList(harness, false);
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 25);
    platform::TableView* table = list->tableView();
    // The largest offset is the content height minus the table's height. Asserting more than 1000
    // points makes sure most of the 25 rows leave the screen on each pass.
    const double bottom = table->contentSize().height() - platform::frame(table).height();
    ASSERT_GT(bottom, 1000) << "most rows are off screen";
    int cellsAfterFirstRound = 0;
    // Twelve down-and-up passes in 42-point steps. The count of live cells after pass 1 is the
    // baseline that later passes must not exceed.
    for (int round = 1; round <= 12; ++round) {
        for (double y = 0; y <= bottom; y += 42)
            scrollTo(table, y);
        for (double y = bottom; y >= 0; y -= 42)
            scrollTo(table, y);
        if (round == 1)
            cellsAfterFirstRound = table->liveCellCount();
    }
    EXPECT_EQ(table->liveCellCount(), cellsAfterFirstRound);
    // Live cells may be at most twice the visible ones, which bounds how many cells reuse can
    // leave alive.
    EXPECT_LE(table->liveCellCount(), 2 * table->visibleCells().size());
    auto* cell = cellAt(list, 24);
    ASSERT_NE(cell, nullptr);
    // Row 24 is named with the number 24 by friends(). A reused cell must show the name of the row
    // it now stands for.
    EXPECT_EQ(cell->titleLabel()->text(), QStringLiteral("粉丝24")) << "a reused cell shows its new row";
    EXPECT_TRUE(cell->separatorView()->isHidden());
    EXPECT_FALSE(cellAt(list, 0)->separatorView()->isHidden());
}

// A follow answer that comes after the list scrolled restyles the row of
// the user it was about, not the cell that was tapped, which shows
// another user by then.
TEST_F(FriendList, AFollowAnswerFindsTheRowOfItsUser)
{
    answer(QStringLiteral("/userrelation/getfollowers"), pageBody(friends(25, false)));
    bltest::ScreenHarness harness("320x480@2");
    auto* list = showList(harness, false);
    // QPointer shows whether the tapped cell still exists after the scroll.
    QPointer<BLFriendTableViewCell> tapped = cellAt(list, 0);
    ASSERT_NE(tapped, nullptr);
    answer(QStringLiteral("/userrelation/follow"), "{}");
    // The follow is tapped and the list is scrolled before the answer can be handled, so the
    // tapped cell ends up showing another row.
    harness.tap(tapped->followButton());
    scrollTo(list->tableView(), 84 * 20);
    ASSERT_TRUE(tapped);
    const std::optional<platform::IndexPath> shownNow = list->tableView()->indexPathForCell(tapped);
    ASSERT_TRUE(shownNow.has_value() && shownNow->row > 0) << "the tapped cell shows another user";
    ASSERT_TRUE(waitFor(harness, [&] {
        // This reads row 0's model node rather than a cell, so the wait works whether or not row 0
        // is on screen.
        const auto first = std::dynamic_pointer_cast<BLFriendRowNode>(list->tableTarget()->rowNodeAtIndexPath({0, 0}));
        return first && first->isFollowed();
    }));
    // The reused cell now shows another user, who was never followed, so its button keeps the
    // not-followed title.
    EXPECT_EQ(tapped->followButton()->currentTitle(), QStringLiteral("＋关注")) << "another user's button";
    EXPECT_EQ(cellAt(list, 0)->followButton()->currentTitle(), QStringLiteral("已关注"));
}

} // namespace profiletest
