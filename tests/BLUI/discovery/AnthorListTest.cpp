// The resident-host list: rows of the hosts, the follow button that
// changes at once and back on a refusal, the empty list, paging, and rows
// kept when the user comes back.
#include "BLBusiness/Session/BLUserInfo.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/BLTableEmptyView.h"
#include "BLUI/Discovery/BLAnthorCell.h"
#include "BLUI/Discovery/BLAnthorListViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Refresh.h"

#include "DiscoveryFixture.h"

#include <QJsonDocument>
#include <QPointer>

namespace {

// Request paths that canned answers and recorded requests are matched against.
const QString kAnchors = QStringLiteral("/user/queryAnchors");
const QString kFollow = QStringLiteral("/userrelation/follow");
const QString kUnfollow = QStringLiteral("/userrelation/unfollow");

// One host record as the list query returns it, and statisticInfo gives the 3 and 12 shown in the
// row's count label.
QJsonObject host(qint64 id, bool followed, const QString& introduction = QStringLiteral("每晚十点"))
{
    return QJsonObject{{"id", id},
                       {"nickname", QStringLiteral("主播%1").arg(id)},
                       {"introduction", introduction},
                       {"isFollowed", followed},
                       {"statisticInfo", QJsonObject{{"roomNumber", 3}, {"followerNumber", 12}}}};
}

// Wraps the host array and the paging cursor in a code-200 envelope, and the cursor is what the
// next pull-up sends back.
bltest::CannedReply hosts(const QJsonArray& users, qint64 cursor = 9)
{
    return bltest::CannedReply::envelope(
        200, QStringLiteral("ok"),
        QJsonDocument(QJsonObject{{"data", users}, {"cursor", cursor}}).toJson(QJsonDocument::Compact));
}

class AnthorList : public discoverytest::DiscoveryTest {
protected:
    // The signed-in user is uid 5, so a host with id 5 is the user's own row. The destructor
    // removes the user again.
    AnthorList()
    {
        BLUser me;
        me.setUid(5);
        BLUserInfo::saveUser(me);
    }
    ~AnthorList() override { BLUserInfo::removeUser(); }

    // A plain screen goes first so the list sits above it and can be popped, and the list's first
    // query is awaited before returning.
    BLAnthorListViewController* open(bltest::ScreenHarness& harness)
    {
        harness.show<BLViewController>();
        auto* list = harness.show<BLAnthorListViewController>();
        EXPECT_TRUE(waitForRequests(kAnchors, 1, harness));
        return list;
    }
    // Null when the row has no cell on screen or the cell is not a BLAnthorCell.
    static BLAnthorCell* cell(BLAnthorListViewController* list, int row)
    {
        return qobject_cast<BLAnthorCell*>(list->tableView()->cellForRowAtIndexPath({0, row}));
    }
};

} // namespace

TEST_F(AnthorList, RowsShowEachHostAndNoButtonOnOnesOwnRow)
{
    // Host 5 matches the saved uid, and host 12 is followed and has an empty introduction.
    answer(kAnchors, hosts({host(11, false), host(5, false), host(12, true, QStringLiteral(""))}));
    bltest::ScreenHarness harness("320x480@2");
    auto* list = open(harness);
    EXPECT_EQ(list->navigationBar()->titleLabel()->text(), QStringLiteral("入驻播主"));
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 3);
    // Row 1 starts at 84, so each row is 84 points tall.
    EXPECT_DOUBLE_EQ(list->tableView()->rectForRowAtIndexPath({0, 1}).top(), 84);
    EXPECT_EQ(cell(list, 0)->nameLabel()->text(), QStringLiteral("主播11"));
    EXPECT_EQ(cell(list, 0)->liveAndFansCountLabel()->text(), QStringLiteral("直播 3  粉丝 12"));
    EXPECT_EQ(cell(list, 0)->followButton()->currentTitle(), QStringLiteral("＋关注"));
    EXPECT_FALSE(cell(list, 0)->followButton()->isHidden());
    EXPECT_TRUE(cell(list, 1)->followButton()->isHidden()) << "one's own row";
    // An empty introduction shows placeholder text instead.
    EXPECT_EQ(cell(list, 2)->descLabel()->text(), QStringLiteral("暂无简介"));
    EXPECT_EQ(cell(list, 2)->followButton()->currentTitle(), QStringLiteral("已关注"));
    EXPECT_FALSE(cell(list, 2)->cellSeparatorView()->isHidden());
    harness.grab(QStringLiteral("anthor-list-320"));
}

TEST_F(AnthorList, FollowShowsAtOnceAndARefusalTurnsItBack)
{
    answer(kAnchors, hosts({host(11, false), host(12, true)}));
    bltest::ScreenHarness harness;
    auto* list = open(harness);
    // The refusal's message carries a literal %1, which must reach the toast verbatim after the
    // failure prefix.
    answer(kFollow, bltest::CannedReply::envelope(500, QStringLiteral("%1 关注太频繁")));
    // The title flips as soon as the button is tapped, ahead of any answer.
    harness.tap(cell(list, 0)->followButton());
    EXPECT_EQ(cell(list, 0)->followButton()->currentTitle(), QStringLiteral("已关注")) << "before the answer";
    ASSERT_TRUE(waitForRequests(kFollow, 1, harness));
    // The follow request carries the host's id as toUid.
    EXPECT_EQ(field(requestsTo(kFollow).at(0), QStringLiteral("toUid")), QStringLiteral("11"));
    // After the refusal the title goes back, and the toast joins the prefix and the service's
    // message.
    EXPECT_EQ(cell(list, 0)->followButton()->currentTitle(), QStringLiteral("＋关注"));
    EXPECT_EQ(toasts(harness).value(0), QStringLiteral("关注失败 - %1 关注太频繁"));
    harness.settle(std::chrono::seconds(2)); // the toast goes

    // The same for an unfollow on the followed host 12: the title flips at once and returns on a
    // refusal.
    answer(kUnfollow, bltest::CannedReply::envelope(500, QStringLiteral("稍后再试")));
    harness.tap(cell(list, 1)->followButton());
    EXPECT_EQ(cell(list, 1)->followButton()->currentTitle(), QStringLiteral("＋关注"));
    ASSERT_TRUE(waitForRequests(kUnfollow, 1, harness));
    EXPECT_EQ(cell(list, 1)->followButton()->currentTitle(), QStringLiteral("已关注"));
    EXPECT_EQ(toasts(harness).value(0), QStringLiteral("取消关注失败 - 稍后再试"));
    harness.settle(std::chrono::seconds(2));

    // A successful follow keeps the new title.
    answer(kFollow, bltest::CannedReply::envelope(200));
    harness.tap(cell(list, 0)->followButton());
    ASSERT_TRUE(waitForRequests(kFollow, 2, harness));
    EXPECT_EQ(cell(list, 0)->followButton()->currentTitle(), QStringLiteral("已关注"));
}

// A follow held back and a second tap a moment later: the second sends no
// unfollow, so no late answer can turn the row against the service.
TEST_F(AnthorList, ASecondTapWhileTheFollowIsOnItsWaySendsNothing)
{
    answer(kAnchors, hosts({host(11, false)}));
    bltest::ScreenHarness harness("375x667@2");
    auto* list = open(harness);
    std::function<void()> release;
    bltest::CannedReply held = bltest::CannedReply::envelope(200);
    // The reply is held: the stored function delivers the answer when the test calls it.
    held.heldBack = [&](std::function<void()> answer) { release = std::move(answer); };
    answer(kFollow, held);
    answer(kUnfollow, bltest::CannedReply::envelope(200));

    harness.tap(cell(list, 0)->followButton());
    // Once release is set, the follow request has reached the held reply.
    ASSERT_TRUE(bltest::waitUntil([&] { return bool(release); }));
    EXPECT_EQ(cell(list, 0)->followButton()->currentTitle(), QStringLiteral("已关注"));
    // While the follow is on its way the button is disabled, so the tap below is ignored.
    EXPECT_FALSE(cell(list, 0)->followButton()->isEnabled());
    harness.settle(std::chrono::milliseconds(250));
    harness.tap(cell(list, 0)->followButton());
    harness.settle(std::chrono::milliseconds(300));
    release();
    // Delivering the answer enables the button again.
    ASSERT_TRUE(bltest::waitUntil([&] { return cell(list, 0)->followButton()->isEnabled(); }));
    harness.settle(std::chrono::milliseconds(300));
    // Exactly one follow and no unfollow reached the server.
    EXPECT_EQ(requestCount(kFollow), 1);
    EXPECT_EQ(requestCount(kUnfollow), 0);
    EXPECT_EQ(cell(list, 0)->followButton()->currentTitle(), QStringLiteral("已关注"));
}

TEST_F(AnthorList, ARefusedFollowTappedJustBeforeLeavingIsStillTold)
{
    answer(kAnchors, hosts({host(11, false)}));
    bltest::ScreenHarness harness;
    // QPointer turns null once the list is destroyed, letting the test wait for that.
    QPointer<BLAnthorListViewController> list = open(harness);
    bltest::CannedReply refusal = bltest::CannedReply::envelope(500, QStringLiteral("关注太频繁"));
    // The refusal arrives 300 ms after the request, by which time the list has been popped.
    refusal.delayMs = 300;
    answer(kFollow, refusal);
    harness.tap(cell(list, 0)->followButton());
    ASSERT_TRUE(bltest::waitUntil([&] { return requestCount(kFollow) == 1; }));
    harness.navigationController()->popViewController(false);
    ASSERT_TRUE(bltest::waitUntil([&] { return list.isNull(); })) << "the list is gone before the answer";
    // The failure toast still shows although its screen is gone.
    ASSERT_TRUE(bltest::waitUntil([&] { return !toasts(harness).isEmpty(); }));
    EXPECT_EQ(toasts(harness).value(0), QStringLiteral("关注失败 - 关注太频繁"));
}

TEST_F(AnthorList, AnEmptyPullDownShowsTheEmptyViewAndAnEmptyPullUpKeepsTheFooter)
{
    bltest::ScreenHarness harness;
    // No answer is canned for the list query here, and the list shows its empty view with the
    // footer hidden.
    auto* list = open(harness);
    ASSERT_TRUE(list->tableView()->isShowingEmptyDataSet());
    auto* empty = qobject_cast<BLTableEmptyView*>(list->tableView()->emptyDataSetView());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->label()->text(), QStringLiteral("暂无入驻播主"));
    EXPECT_TRUE(platform::refreshFooter(list->tableView())->isHidden());

    // A page with cursor 31 makes the footer visible, and the next pull-up sends 31 back.
    answer(kAnchors, hosts({host(11, false)}, 31));
    platform::refreshHeader(list->tableView())->beginRefreshing();
    ASSERT_TRUE(waitForRequests(kAnchors, 2, harness));
    EXPECT_FALSE(platform::refreshFooter(list->tableView())->isHidden());
    // An empty page on pull-up shows a toast, keeps the one row and leaves the footer shown.
    answer(kAnchors, hosts({}));
    list->fetchDataForPullUp();
    ASSERT_TRUE(waitForRequests(kAnchors, 3, harness));
    EXPECT_EQ(field(requestsTo(kAnchors).at(2), QStringLiteral("cursor")), QStringLiteral("31"));
    EXPECT_EQ(toasts(harness).value(0), QStringLiteral("没有更多数据了"));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_FALSE(platform::refreshFooter(list->tableView())->isHidden());
}

// Cells are reused as the rows scroll: a follow answer that comes after
// the tapped cell went on to show another host restyles the row of the
// host it was about, and leaves the other host's button alone.
TEST_F(AnthorList, AFollowAnswerFindsTheRowOfItsHost)
{
    QJsonArray many;
    // Enough hosts that scrolling down reuses cells.
    for (int i = 0; i < 25; ++i)
        many.append(host(100 + i, false));
    answer(kAnchors, hosts(many));
    bltest::ScreenHarness harness("320x480@2");
    auto* list = open(harness);
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 25);
    // QPointer guards against the cell being destroyed during the scroll.
    QPointer<BLAnthorCell> tapped = cell(list, 0);
    ASSERT_NE(tapped, nullptr);
    answer(kFollow, bltest::CannedReply::envelope(200));
    harness.tap(tapped->followButton());
    // Scrolling 20 rows of 84 points down makes the tapped cell show a later row.
    list->tableView()->setContentOffset(QPointF(0, 84 * 20));
    platform::layoutIfNeeded(list->tableView());
    ASSERT_TRUE(tapped);
    const std::optional<platform::IndexPath> shownNow = list->tableView()->indexPathForCell(tapped);
    ASSERT_TRUE(shownNow.has_value() && shownNow->row > 0) << "the tapped cell shows another host";
    // The reused cell shows its new host as not followed before the answer arrives.
    ASSERT_EQ(tapped->followButton()->currentTitle(), QStringLiteral("＋关注"));
    ASSERT_TRUE(waitForRequests(kFollow, 1, harness));
    harness.settle(std::chrono::seconds(1));
    // The answer must not restyle the cell now showing another host.
    EXPECT_EQ(tapped->followButton()->currentTitle(), QStringLiteral("＋关注")) << "another host's button";
    // The top of the list rests at minus the navigation bar height.
    list->tableView()->setContentOffset(QPointF(0, -BLMetrics::kNavigationBarHeight));
    platform::layoutIfNeeded(list->tableView());
    ASSERT_NE(cell(list, 0), nullptr);
    // The answer restyled host 100's row, now drawn in whichever cell shows row 0.
    EXPECT_EQ(cell(list, 0)->followButton()->currentTitle(), QStringLiteral("已关注"));
}

TEST_F(AnthorList, ComingBackFromAHostKeepsTheRows)
{
    answer(kAnchors, hosts({host(11, false), host(12, false)}));
    bltest::ScreenHarness harness;
    auto* list = open(harness);
    // Tapping a row opens another screen above the list.
    harness.tap(cell(list, 1));
    harness.settle();
    ASSERT_NE(harness.navigationController()->topViewController(), list);
    harness.navigationController()->popViewController(false);
    harness.settle();
    // Popping back returns to the same list object, with its rows and without a second query.
    EXPECT_EQ(harness.navigationController()->topViewController(), list);
    EXPECT_EQ(requestCount(kAnchors), 1) << "no reload on coming back";
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
}
