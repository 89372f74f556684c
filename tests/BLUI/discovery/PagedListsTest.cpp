// The paging rules every discovery list shares (home feed, global feed,
// upcoming lives, resident hosts): a pull-up while the first page loads,
// after a failed first page, a pull-down during a pull-up, and leaving
// during either: no crash, no header or footer left spinning, no page
// shown twice.
#include "BLUI/Discovery/BLAnthorListViewController.h"
#include "BLUI/Discovery/BLDiscoveryViewController.h"
#include "BLUI/Discovery/BLLivePrewViewController.h"
#include "BLUI/Discovery/BLTestDiscoveryViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Refresh.h"

#include "DiscoveryFixture.h"

#include <QJsonDocument>

namespace {

using State = platform::RefreshComponent::State;

// Builds a host page with no envelope of its own: the users sit directly under "data" with a fixed
// cursor of 9 whatever the count. page() still wraps this body in the code-200 envelope.
QByteArray hostPage(int count, qint64 firstId)
{
    QJsonArray users;
    for (int i = 0; i < count; ++i)
        users.append(QJsonObject{{"id", firstId + i}, {"nickname", QStringLiteral("主播%1").arg(firstId + i)}});
    return QJsonDocument(QJsonObject{{"data", users}, {"cursor", 9}}).toJson(QJsonDocument::Compact);
}

// A ListCase gives each list its path, its opener and a body builder. Because body takes (count,
// firstId), the same tests can drive both the card lists and the host list.
struct ListCase {
    const char* name;
    QString path;
    // Pushes the list over a root screen.
    std::function<BLViewController*(bltest::ScreenHarness&)> open;
    std::function<QByteArray(int count, qint64 firstId)> body;
};

QList<ListCase> listCases()
{
    const auto cardPage = [](int count, qint64 firstId) { return discoverytest::pageBody(discoverytest::cards(count, firstId)); };
    return {
        {"home feed", QStringLiteral("/room/homeTimeline"),
         [](bltest::ScreenHarness& h) -> BLViewController* { return h.show<BLDiscoveryViewController>(); }, cardPage},
        {"global feed", QStringLiteral("/room/globalTimeline"),
         [](bltest::ScreenHarness& h) -> BLViewController* {
             h.show<BLViewController>();
             return h.show<BLTestDiscoveryViewController>();
         },
         cardPage},
        {"upcoming lives", QStringLiteral("/room/preview_timeline"),
         [](bltest::ScreenHarness& h) -> BLViewController* {
             h.show<BLViewController>();
             return h.show<BLLivePrewViewController>();
         },
         cardPage},
        {"resident hosts", QStringLiteral("/user/queryAnchors"),
         [](bltest::ScreenHarness& h) -> BLViewController* {
             h.show<BLViewController>();
             return h.show<BLAnthorListViewController>();
         },
         hostPage},
    };
}

class PagedLists : public discoverytest::DiscoveryTest {
protected:
    // A table with no sections has no section 0 to ask for, so the count is zero until the first
    // page has built one.
    static int rows(BLViewController* list)
    {
        platform::TableView* table = list->tableView();
        return table->numberOfSections() ? table->numberOfRowsInSection(0) : 0;
    }
    static platform::RefreshHeader* header(BLViewController* list) { return platform::refreshHeader(list->tableView()); }
    static platform::RefreshBackFooter* footer(BLViewController* list) { return platform::refreshFooter(list->tableView()); }
    // A swipe up: only a footer on screen can be pulled.
    static void swipeUp(BLViewController* list)
    {
        if (!footer(list)->isHidden())
            footer(list)->beginRefreshing();
    }
    // A delay keeps the reply in flight, so a later pull-down, pull-up or leave overlaps it.
    bltest::CannedReply page(const ListCase& list, int count, qint64 firstId = 1, int delayMs = 0)
    {
        bltest::CannedReply reply = bltest::CannedReply::envelope(200, QStringLiteral("ok"), list.body(count, firstId));
        reply.delayMs = delayMs;
        return reply;
    }
    void settle(bltest::ScreenHarness& harness, int ms = 400)
    {
        // The predicate never holds, so this waits the full ms before settling the harness.
        // Callers pass a time longer than any reply's delay.
        bltest::waitUntil([] { return false; }, std::chrono::milliseconds(ms));
        harness.settle();
    }
};

} // namespace

// The first page is delayed by 300 ms. The wait for one request makes sure the swipe lands while
// that page is on its way, and the 700 ms settle lets it arrive.
TEST_F(PagedLists, APullUpWhileTheFirstPageLoadsWaitsForIt)
{
    for (const ListCase& list : listCases()) {
        SCOPED_TRACE(list.name);
        server.clear();
        answer(list.path, page(list, 20, 1, 300));
        bltest::ScreenHarness harness;
        BLViewController* screen = list.open(harness);
        ASSERT_TRUE(bltest::waitUntil([&] { return requestCount(list.path) == 1; }));
        EXPECT_TRUE(footer(screen)->isHidden());
        swipeUp(screen);
        settle(harness, 700);
        EXPECT_EQ(requestCount(list.path), 1) << "no second request for the first page";
        EXPECT_EQ(rows(screen), 20) << "the first page once";
        EXPECT_EQ(header(screen)->state(), State::Idle);
        EXPECT_EQ(footer(screen)->state(), State::Idle);
        // Once the first page shows, the footer becomes visible, so a later swipe could page.
        EXPECT_FALSE(footer(screen)->isHidden());
    }
}

// A failed first page leaves the footer hidden, so the queued three-row page must never be asked
// for; the count stays at 1.
TEST_F(PagedLists, APullUpAfterAFailedFirstPageAsksNothing)
{
    for (const ListCase& list : listCases()) {
        SCOPED_TRACE(list.name);
        server.clear();
        answer(list.path, bltest::CannedReply::envelope(500, QStringLiteral("开小差了")));
        bltest::ScreenHarness harness;
        BLViewController* screen = list.open(harness);
        ASSERT_TRUE(waitForRequests(list.path, 1, harness));
        settle(harness);
        EXPECT_TRUE(footer(screen)->isHidden());
        answer(list.path, page(list, 3));
        swipeUp(screen);
        settle(harness);
        EXPECT_EQ(requestCount(list.path), 1);
        EXPECT_EQ(footer(screen)->state(), State::Idle);
        EXPECT_EQ(header(screen)->state(), State::Idle);
    }
}

// Page 2 has 5 rows from id 100 and is delayed by 300 ms. The pull-down's 20 rows from id 200 come
// back while page 2 is still pending. After the 700 ms settle, 20 rows means the late page was
// dropped rather than appended, which would have given 25.
TEST_F(PagedLists, APullDownDuringAPullUpEndsThePullUpAndItsPageNeverComes)
{
    for (const ListCase& list : listCases()) {
        SCOPED_TRACE(list.name);
        server.clear();
        answer(list.path, page(list, 20));
        bltest::ScreenHarness harness;
        BLViewController* screen = list.open(harness);
        ASSERT_TRUE(waitForRequests(list.path, 1, harness));
        settle(harness);
        ASSERT_EQ(rows(screen), 20);

        answer(list.path, page(list, 5, 100, 300));
        swipeUp(screen);
        ASSERT_TRUE(bltest::waitUntil([&] { return requestCount(list.path) == 2; }));
        answer(list.path, page(list, 20, 200));
        header(screen)->beginRefreshing();
        ASSERT_TRUE(bltest::waitUntil([&] { return requestCount(list.path) == 3; }));
        settle(harness, 700);
        EXPECT_EQ(rows(screen), 20) << "the new first page alone";
        EXPECT_EQ(header(screen)->state(), State::Idle);
        EXPECT_EQ(footer(screen)->state(), State::Idle);
    }
}

// Each list is left once while its delayed first page loads and once while a delayed failing
// pull-up is pending. The settle then outlasts the delay, so each late reply arrives after the
// screen is gone.
TEST_F(PagedLists, LeavingDuringAPullDownOrAPullUpLeavesNothingBehind)
{
    for (const ListCase& list : listCases()) {
        for (const bool duringPullUp : {false, true}) {
            SCOPED_TRACE(list.name);
            SCOPED_TRACE(duringPullUp ? "during a pull-up" : "during the first page");
            server.clear();
            answer(list.path, page(list, 20, 1, duringPullUp ? 0 : 300));
            bltest::ScreenHarness harness;
            BLViewController* screen = list.open(harness);
            ASSERT_TRUE(bltest::waitUntil([&] { return requestCount(list.path) == 1; }));
            if (duringPullUp) {
                settle(harness);
                bltest::CannedReply failure = bltest::CannedReply::envelope(500, QStringLiteral("开小差了"));
                failure.delayMs = 300;
                answer(list.path, failure);
                swipeUp(screen);
                ASSERT_TRUE(bltest::waitUntil([&] { return requestCount(list.path) == 2; }));
            }
            // Pushed lists are popped back to their root. The home feed is the only screen, so the
            // stack is replaced to remove it.
            if (harness.navigationController()->viewControllers().size() > 1)
                harness.navigationController()->popViewController(false);
            else
                harness.navigationController()->setViewControllers({new BLViewController}, false);
            settle(harness, 700);
            if (duringPullUp)
                EXPECT_TRUE(toasts(harness).isEmpty()) << "a pull-up's failure is not told after leaving";
        }
    }
}
