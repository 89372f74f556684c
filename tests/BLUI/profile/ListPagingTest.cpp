// The paged user lists (the follow list, the fan list, the own tab's
// lives) after a refresh that failed on coming back: the next pull-up asks
// for the page after the rows still shown, never for page 1 again.
#include "BLUI/Profile/BLFriendViewController.h"
#include "BLUI/Profile/BLMeViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Refresh.h"

#include "ProfileTestSupport.h"

// Inside the fixture's namespace rather than using it: a using-directive
// would reach the files after this one in a unity batch.
namespace profiletest {

namespace {

struct PagedUserList {
    const char* name;
    QString path;
    std::function<BLViewController*(bltest::ScreenHarness&)> open;
    std::function<platform::RefreshBackFooter*(BLViewController*)> footer;
    // A page of `count` entries, ids from `firstId` on.
    std::function<QJsonArray(int count, qint64 firstId)> entries;
};

QJsonArray users(int count, qint64 firstId)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"follow", false}, {"user", userJson(firstId + i, QStringLiteral("用户%1").arg(firstId + i))}});
    return list;
}

QList<PagedUserList> pagedUserLists()
{
    const auto friendList = [](bool followList) {
        return [followList](bltest::ScreenHarness& harness) -> BLViewController* {
            return harness.show<BLFriendViewController>(followList);
        };
    };
    const auto friendFooter = [](BLViewController* list) { return static_cast<BLFriendViewController*>(list)->footer(); };
    return {
        {"follow list", QStringLiteral("/userrelation/getfollows"), friendList(true), friendFooter, users},
        {"fan list", QStringLiteral("/userrelation/getfollowers"), friendList(false), friendFooter, users},
        {"own lives", QStringLiteral("/room/liveList"),
         [](bltest::ScreenHarness& harness) -> BLViewController* { return harness.show<BLMeViewController>(); },
         [](BLViewController* tab) { return static_cast<BLMeViewController*>(tab)->footer(); },
         [](int count, qint64 firstId) { return rooms(count, firstId); }},
    };
}

class ListPaging : public ProfileScreenTest {
protected:
    static int rows(BLViewController* list)
    {
        return list->tableView()->numberOfSections() ? list->tableView()->numberOfRowsInSection(0) : 0;
    }
    QString pageAsked(const QString& path, int index) const
    {
        return requestsTo(path).value(index).field(QStringLiteral("pageNo")).value_or(QString());
    }
};

} // namespace

TEST_F(ListPaging, AFailedRefreshOnComingBackLeavesTheNextPullUpAfterTheRowsShown)
{
    for (const PagedUserList& list : pagedUserLists()) {
        SCOPED_TRACE(list.name);
        server.clear();
        hud.toasts.clear();
        answer(list.path, pageBody(list.entries(20, 1000)));
        bltest::ScreenHarness harness("375x667@2");
        BLViewController* screen = list.open(harness);
        ASSERT_TRUE(waitFor(harness, [&] { return rows(screen) == 20; }));

        answer(list.path, pageBody(list.entries(20, 2000)));
        list.footer(screen)->beginRefreshing();
        ASSERT_TRUE(waitFor(harness, [&] { return rows(screen) == 40; }));
        EXPECT_EQ(pageAsked(list.path, 1), QStringLiteral("2"));

        // Away and back: the refresh of the appearance fails.
        fail(list.path, QStringLiteral("服务器开小差了"));
        harness.show<BLViewController>();
        harness.navigationController()->popViewController(false);
        ASSERT_TRUE(waitFor(harness, [&] { return hud.toasts.contains(QStringLiteral("服务器开小差了")); }));
        ASSERT_EQ(requestCount(list.path), 3);
        EXPECT_EQ(pageAsked(list.path, 2), QStringLiteral("1"));
        ASSERT_EQ(rows(screen), 40) << "the rows stay";

        answer(list.path, pageBody(list.entries(5, 3000)));
        ASSERT_FALSE(list.footer(screen)->isHidden());
        list.footer(screen)->beginRefreshing();
        ASSERT_TRUE(waitFor(harness, [&] { return requestCount(list.path) == 4 && rows(screen) != 40; }));
        EXPECT_EQ(pageAsked(list.path, 3), QStringLiteral("3")) << "not page 1 again";
        EXPECT_EQ(rows(screen), 45);
    }
}

} // namespace profiletest
