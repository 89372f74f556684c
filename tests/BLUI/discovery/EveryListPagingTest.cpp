// The one paging rule, over every paged list of the client: the home feed,
// the global feed, the upcoming lives, the resident hosts (each through its
// screen), the follow list, the fan list and a user's lives (through the
// service their pages page with). A pull-up asks for the page after the
// last page that brought rows: an empty pull-up ("没有更多数据了") leaves
// the next one asking for the same page, where a live published meanwhile
// lands; a failed pull-down leaves the rows' page; a pull-down's page
// replaces the counter when it comes. The lists paged by number (the
// feeds, the upcoming lives) also ask a short page again.
#include "BLBusiness/Services/BLFriendService.h"
#include "BLBusiness/Services/BLLiveListService.h"
#include "BLUI/Discovery/BLAnthorListViewController.h"
#include "BLUI/Discovery/BLDiscoveryViewController.h"
#include "BLUI/Discovery/BLLivePrewViewController.h"
#include "BLUI/Discovery/BLTestDiscoveryViewController.h"
#include "BLCore/BLHttpRequestManager.h"

#include "DiscoveryFixture.h"

#include <QJsonDocument>

#include <memory>

namespace everylistpaging {

namespace {

constexpr qint64 kUid = 7;

QByteArray listBody(const QJsonArray& items)
{
    return QJsonDocument(QJsonObject{{"cursor", 9}, {"data", items}}).toJson(QJsonDocument::Compact);
}

QJsonArray hosts(int count)
{
    QJsonArray users;
    for (int i = 0; i < count; ++i)
        users.append(QJsonObject{{"id", 100 + i}, {"nickname", QStringLiteral("主播%1").arg(i)}});
    return users;
}

QJsonArray friends(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"follow", false}, {"user", QJsonObject{{"id", 100 + i}}}});
    return list;
}

QJsonArray lives(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"roomId", 100 + i}, {"status", 10}});
    return list;
}

// One paged list: where its pages come from, a page of so many rows, and
// how a pull-down or a pull-up of it starts. Open makes what holds the
// counter (a screen in the harness, which pulls down once by itself, or the
// page's service).
struct PagedList {
    const char* name;
    QString path;
    std::function<QByteArray(int rows)> page;
    std::function<std::function<void(bool isPullDown)>(bltest::ScreenHarness&)> open;
    int requestsOnOpening = 1;
    bool pagedByNumber = false;
};

template<class Screen, class Declaring>
std::function<std::function<void(bool)>(bltest::ScreenHarness&)> screen(void (Declaring::*down)(),
                                                                        void (Declaring::*up)())
{
    return [down, up](bltest::ScreenHarness& harness) -> std::function<void(bool)> {
        harness.show<BLViewController>();
        QPointer<Screen> shown = harness.show<Screen>();
        return [shown, down, up](bool isPullDown) {
            if (shown)
                (shown->*(isPullDown ? down : up))();
        };
    };
}

std::function<std::function<void(bool)>(bltest::ScreenHarness&)> friendList(bool followList)
{
    return [followList](bltest::ScreenHarness&) -> std::function<void(bool)> {
        auto service = std::make_shared<BLFriendService>();
        return [service, followList](bool isPullDown) {
            if (isPullDown)
                service->fetchDataForPullDownWithUID(kUid, followList, true, {});
            else
                service->fetchDataForDragUpWithCallback({});
        };
    };
}

QList<PagedList> everyPagedList()
{
    const auto cardPage = [](int rows) { return discoverytest::pageBody(discoverytest::cards(rows, 100)); };
    return {
        {"home feed", QStringLiteral("/room/homeTimeline"), cardPage,
         screen<BLDiscoveryViewController>(&BLDiscoveryViewController::pullDown, &BLDiscoveryViewController::pullUp), 1, true},
        {"global feed", QStringLiteral("/room/globalTimeline"), cardPage,
         screen<BLTestDiscoveryViewController>(&BLTestDiscoveryViewController::pullDown, &BLTestDiscoveryViewController::pullUp), 1, true},
        {"upcoming lives", QStringLiteral("/room/preview_timeline"), cardPage,
         screen<BLLivePrewViewController>(&BLLivePrewViewController::fetchDataForPullDown, &BLLivePrewViewController::fetchDataForPullUp), 1, true},
        {"resident hosts", QStringLiteral("/user/queryAnchors"), [](int rows) { return listBody(hosts(rows)); },
         screen<BLAnthorListViewController>(&BLAnthorListViewController::fetchDataForPullDown, &BLAnthorListViewController::fetchDataForPullUp)},
        {"follow list", QStringLiteral("/userrelation/getfollows"), [](int rows) { return listBody(friends(rows)); },
         friendList(true), 0},
        {"fan list", QStringLiteral("/userrelation/getfollowers"), [](int rows) { return listBody(friends(rows)); },
         friendList(false), 0},
        {"user's lives", QStringLiteral("/room/liveList"), [](int rows) { return listBody(lives(rows)); },
         [](bltest::ScreenHarness&) -> std::function<void(bool)> {
             auto service = std::make_shared<BLLiveListService>();
             return [service](bool isPullDown) {
                 if (isPullDown)
                     service->fetchDataForPullDownWithUID(kUid, true, {});
                 else
                     service->fetchDataForDragUpWithCallback({});
             };
         },
         0},
    };
}

class EveryListPaging : public discoverytest::DiscoveryTest {};

} // namespace

TEST_F(EveryListPaging, ACounterMovesOnlyWithAPageThatBroughtRowsOrWithAPullDownsPage)
{
    constexpr int kFailed = -1;
    const struct {
        const char* name;
        bool isPullDown;
        int rows; // or kFailed
        const char* pageAsked;
        const char* numberedPageAsked; // by the lists paged by number
    } steps[] = {
        {"first page", true, 20, "1", "1"},
        {"empty pull-up", false, 0, "2", "2"},
        {"pull-up after it: the same page, now with a new live", false, 1, "2", "2"},
        {"empty pull-up after that: the page after it, or that short page again", false, 0, "3", "2"},
        {"failed pull-down", true, kFailed, "1", "1"},
        {"pull-up after the failed pull-down", false, 20, "3", "2"},
        {"empty pull-down", true, 0, "1", "1"},
        {"pull-down with rows", true, 20, "1", "1"},
        {"pull-up after it", false, 20, "2", "2"},
    };
    for (const PagedList& list : everyPagedList()) {
        SCOPED_TRACE(list.name);
        server.clear();
        answer(list.path, bltest::CannedReply::envelope(200, QStringLiteral("ok"), list.page(0)));
        bltest::ScreenHarness harness;
        const std::function<void(bool)> pull = list.open(harness);
        ASSERT_TRUE(waitForRequests(list.path, list.requestsOnOpening, harness));
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            answer(list.path, step.rows == kFailed ? bltest::CannedReply::envelope(500, QStringLiteral("开小差了"))
                                                   : bltest::CannedReply::envelope(200, QStringLiteral("ok"),
                                                                                   list.page(step.rows)));
            const int before = requestCount(list.path);
            pull(step.isPullDown);
            ASSERT_TRUE(waitForRequests(list.path, before + 1, harness));
            ASSERT_EQ(requestCount(list.path), before + 1);
            EXPECT_EQ(field(requestsTo(list.path).last(), QStringLiteral("pageNo")),
                      QString::fromLatin1(list.pagedByNumber ? step.numberedPageAsked : step.pageAsked));
        }
    }
}

} // namespace everylistpaging
