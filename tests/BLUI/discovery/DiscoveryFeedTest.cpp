// The home feed through its widgets: the cache before the refresh, the
// refresh of the first page and the header, paging, the home button, the
// backdrop on every screen size, and bad answers.
#include "BLCore/BLClick.h"
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Common/BLTableTarget.h"
#include "BLUI/Discovery/BLCarouselView.h"
#include "BLUI/Discovery/BLDiscoveryCarouselView.h"
#include "BLUI/Discovery/BLDiscoveryCell.h"
#include "BLUI/Discovery/BLDiscoveryFooterView.h"
#include "BLUI/Discovery/BLDiscoveryHeaderView.h"
#include "BLUI/Discovery/BLDiscoveryViewController.h"
#include "BLUI/Common/BLTabBar.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/automation/SyntheticTouch.h"
#include "platform/ui/Refresh.h"
#include "sdk/analytics/RecordingAnalyticsClient.h"

#include "support/TestSupport.h"

#include "DiscoveryFixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QScroller>

namespace {

// In this file's own namespace: at file scope they would reach the files
// after this one in a unity batch.
using discoverytest::Card;
using discoverytest::cards;

// Paths of the feed's page query and of the header query.
const QString kTimeline = QStringLiteral("/room/homeTimeline");
const QString kHomepage = QStringLiteral("/room/homepage");

// A code-200 envelope around one page of feed records.
bltest::CannedReply feed(const QJsonArray& records)
{
    return bltest::CannedReply::envelope(200, QStringLiteral("ok"), discoverytest::pageBody(records));
}

// A reply that is never answered, so the request stays open and a pull-down stays refreshing.
bltest::CannedReply hang()
{
    bltest::CannedReply reply;
    reply.hang = true;
    return reply;
}

// Header body: banner entries with ids from 1, plus the host count and preview count shown on the
// header's two buttons.
QByteArray header(int banners, qint64 hosts, qint64 previews)
{
    QJsonArray ads;
    for (int i = 0; i < banners; ++i)
        ads.append(QJsonObject{{"id", i + 1}, {"picUrl", QStringLiteral("http://127.0.0.1:1/b%1.png").arg(i)},
                               {"linkType", 1}, {"link", QStringLiteral("")}});
    return QJsonDocument(QJsonObject{{"advInfoList", ads}, {"liveHostCount", hosts}, {"previewLiveCount", previews}})
        .toJson(QJsonDocument::Compact);
}

class HomeFeed : public discoverytest::DiscoveryTest {
protected:
    BLDiscoveryViewController* show(bltest::ScreenHarness& harness)
    {
        auto* screen = harness.show<BLDiscoveryViewController>();
        return screen;
    }
    // Returns -1 when the table has no section at all and 0 for an empty section, so the two can
    // be told apart.
    static int rows(BLDiscoveryViewController* screen)
    {
        return screen->tableView()->numberOfSections() ? screen->tableView()->numberOfRowsInSection(0) : -1;
    }
    // Empty when row 0 has no loaded BLDiscoveryCell.
    static QString firstTitle(BLDiscoveryViewController* screen)
    {
        auto* cell = qobject_cast<BLDiscoveryCell*>(screen->tableView()->cellForRowAtIndexPath({0, 0}));
        return cell ? cell->titleLabel()->text() : QString();
    }
    // Waits for the answer to the count-th timeline request.
    bool timelineAnswered(int count, bltest::ScreenHarness& harness)
    {
        return waitForRequests(kTimeline, count, harness);
    }
    // The pageNo field of the index-th recorded timeline request.
    QString pageOf(int index) const { return field(requestsTo(kTimeline).at(index), QStringLiteral("pageNo")); }
};

} // namespace

TEST_F(HomeFeed, CachedRowsShowBeforeTheRefreshStarts)
{
    // Twenty cached cards, the first with id 50.
    discoverytest::writeFeedCache(cards(20, 50));
    answer(kTimeline, hang());
    bltest::ScreenHarness harness;
    // Made by hand and loaded before showing, so the connection below exists before the refresh
    // can start.
    auto* screen = new BLDiscoveryViewController;
    screen->view(); // loads: the cache is being read
    // -2 means not yet seen. Only the first switch to Refreshing records the row count, which
    // proves the cache was on screen before the refresh began.
    int rowsWhenRefreshing = -2;
    QObject::connect(screen->refreshHeader(), &platform::RefreshComponent::stateChanged, [&](int state) {
        if (state == int(platform::RefreshComponent::State::Refreshing) && rowsWhenRefreshing == -2)
            rowsWhenRefreshing = rows(screen);
    });
    harness.showScreen(screen);
    ASSERT_TRUE(timelineAnswered(1, harness));
    EXPECT_EQ(rowsWhenRefreshing, 20);
    EXPECT_EQ(firstTitle(screen), QStringLiteral("房间50"));
    EXPECT_FALSE(screen->headerBackView()->isHidden());
    // A cached page of 20 rows makes the next page to ask for 2.
    EXPECT_EQ(screen->pageCount(), 2) << "the cached page counts until a first page replaces it";
}

TEST_F(HomeFeed, AnUnreadableCacheShowsOneEmptySectionThenRefreshes)
{
    // Binary bytes (the length is given because of the NUL), a property list holding a dictionary,
    // and an empty file: none is a list of records.
    for (const QByteArray& bytes : {QByteArray("\x00\x01 not a list", 14), QByteArray("<?xml version=\"1.0\"?><plist><dict/></plist>"),
                                    QByteArray()}) {
        discoverytest::writeFeedCache(bytes);
        answer(kTimeline, hang());
        bltest::ScreenHarness harness;
        auto* screen = new BLDiscoveryViewController;
        screen->view();
        int sectionsWhenRefreshing = -1;
        QObject::connect(screen->refreshHeader(), &platform::RefreshComponent::stateChanged, [&](int state) {
            if (state == int(platform::RefreshComponent::State::Refreshing))
                sectionsWhenRefreshing = screen->tableView()->numberOfSections();
        });
        server.clear();
        harness.showScreen(screen);
        ASSERT_TRUE(timelineAnswered(1, harness));
        // An unreadable cache still gives one section with no rows, and the backdrop stays hidden.
        EXPECT_EQ(sectionsWhenRefreshing, 1);
        EXPECT_EQ(rows(screen), 0);
        EXPECT_TRUE(screen->headerBackView()->isHidden());
    }
}

// A cache with no rows (an empty list, bytes that are no list, an empty
// file) shows no page: when the refresh fails, a pull-up asks for nothing,
// and the next pull-up after a first page asks for page 2.
TEST_F(HomeFeed, AnEmptyOrUnreadableCacheIsNoFirstPage)
{
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\x00\x01 not a list", 14), QByteArray("[]")}) {
        SCOPED_TRACE(bytes.toStdString());
        // The empty list is written as a JSON array, and the other two as raw bytes.
        if (bytes == "[]")
            discoverytest::writeFeedCache(QJsonArray());
        else
            discoverytest::writeFeedCache(bytes);
        server.clear();
        answer(kTimeline, bltest::CannedReply::envelope(500, QStringLiteral("服务器开小差了")));
        bltest::ScreenHarness harness;
        auto* screen = show(harness);
        ASSERT_TRUE(timelineAnswered(1, harness));
        EXPECT_EQ(rows(screen), 0);
        // With no page on screen the count stays at 1, the first page.
        EXPECT_EQ(screen->pageCount(), 1);
        EXPECT_TRUE(screen->refreshFooter()->isHidden()) << "no pull-up without a page on screen";
        answer(kTimeline, feed(cards(2)));
        screen->pullUp();
        // A condition that never holds, used only to let events run for 100 ms so that any request
        // could go out.
        bltest::waitUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(requestCount(kTimeline), 1) << "no page 2 asked for";
    }
}

TEST_F(HomeFeed, WithoutACacheTheRefreshStartsAtOnce)
{
    answer(kTimeline, hang());
    bltest::ScreenHarness harness;
    auto* screen = show(harness);
    ASSERT_TRUE(timelineAnswered(1, harness));
    // With no cache there is no section until the first page comes.
    EXPECT_EQ(screen->tableView()->numberOfSections(), 0);
    EXPECT_EQ(screen->refreshHeader()->state(), platform::RefreshComponent::State::Refreshing);
    EXPECT_EQ(pageOf(0), QStringLiteral("1"));
    // The first request asks for page 1 with 20 rows.
    EXPECT_EQ(field(requestsTo(kTimeline).at(0), QStringLiteral("pageSize")), QStringLiteral("20"));
}

TEST_F(HomeFeed, HeaderAndFirstPageApplyInEitherOrder)
{
    // The header first, the page still on its way.
    answer(kHomepage, bltest::CannedReply::envelope(200, QStringLiteral("ok"), header(3, 4, 3)));
    answer(kTimeline, hang());
    bltest::ScreenHarness harness("414x736@3");
    auto* screen = show(harness);
    ASSERT_TRUE(waitForRequests(kHomepage, 1, harness));
    // The header is the banner, width × 280/690, plus 116 for the rest. For example, 414 × 280/690
    // = 168, giving 284. The ratio is taken in float and then widened.
    const double bannerHeight = 414 * double(280.0f / 690.0f) + 116;
    EXPECT_DOUBLE_EQ(platform::frame(screen->tableHeaderView()).height(), bannerHeight);
    // With no rows yet, row 0's rect starts at 0.
    EXPECT_DOUBLE_EQ(screen->tableView()->rectForRowAtIndexPath({0, 0}).top(), 0) << "no rows yet";
    EXPECT_EQ(screen->tableHeaderView()->anthorCountButton()->currentTitle(), QStringLiteral("4位播主"));
    EXPECT_EQ(screen->tableHeaderView()->liveCountButton()->currentTitle(), QStringLiteral("3个预告"));

    // Then the page first, the header held back: the rows come under the
    // header as it was.
    answer(kTimeline, feed(cards(3)));
    answer(kHomepage, hang());
    // Ends the hung first refresh so that a new pull-down can start.
    screen->refreshHeader()->endRefreshing();
    screen->startPullDownRefresh();
    ASSERT_TRUE(timelineAnswered(2, harness));
    // The first page's request, held and then stopped by the pull-down,
    // still counts as held: wait for the rows themselves.
    EXPECT_TRUE(bltest::waitUntil([&] { return rows(screen) == 3; })) << rows(screen);
    // The rows start at the header height from the earlier answer, 284 points.
    EXPECT_DOUBLE_EQ(screen->tableView()->rectForRowAtIndexPath({0, 0}).top(), bannerHeight);
}

TEST_F(HomeFeed, PagesCountOnAndAFailedPullDownKeepsTheCount)
{
    // A full first page of 20 makes the next page 2.
    answer(kTimeline, feed(cards(20)));
    bltest::ScreenHarness harness;
    auto* screen = show(harness);
    ASSERT_TRUE(timelineAnswered(1, harness));
    EXPECT_EQ(screen->pageCount(), 2);

    // Cards 21 to 40, appended by the pull-up.
    answer(kTimeline, feed(cards(20, 21)));
    screen->pullUp();
    ASSERT_TRUE(timelineAnswered(2, harness));
    EXPECT_EQ(pageOf(1), QStringLiteral("2"));
    EXPECT_EQ(rows(screen), 40);
    EXPECT_EQ(screen->pageCount(), 3);

    // An empty page shows a toast, leaves the count alone and does not mark the footer finished,
    // so pull-ups stay possible.
    answer(kTimeline, feed({}));
    screen->pullUp();
    ASSERT_TRUE(timelineAnswered(3, harness));
    EXPECT_EQ(toasts(harness).value(0), QStringLiteral("没有更多数据了"));
    EXPECT_EQ(rows(screen), 40);
    EXPECT_EQ(screen->pageCount(), 3);
    EXPECT_NE(screen->refreshFooter()->state(), platform::RefreshComponent::State::NoMoreData);

    // A failed pull-down keeps the rows and the page count and returns the header to Idle.
    answer(kTimeline, bltest::CannedReply::envelope(500, QStringLiteral("服务器开小差了")));
    screen->startPullDownRefresh();
    ASSERT_TRUE(timelineAnswered(4, harness));
    EXPECT_EQ(toasts(harness).value(0), QStringLiteral("服务器开小差了"));
    EXPECT_EQ(rows(screen), 40) << "the rows stay";
    EXPECT_EQ(screen->pageCount(), 3) << "the count before the failed pull-down";
    EXPECT_EQ(screen->refreshHeader()->state(), platform::RefreshComponent::State::Idle);

    // A short page of 2 is appended but does not advance the count, so the next pull-up asks for
    // page 3 again.
    answer(kTimeline, feed(cards(2, 41)));
    screen->pullUp();
    ASSERT_TRUE(timelineAnswered(5, harness));
    EXPECT_EQ(pageOf(4), QStringLiteral("3"));
    EXPECT_EQ(rows(screen), 42);
    EXPECT_EQ(screen->pageCount(), 3) << "a short page is asked for again";

    // A pull-down replaces all 42 rows with its 20 and sets the count back to 2.
    answer(kTimeline, feed(cards(20, 90)));
    screen->startPullDownRefresh();
    ASSERT_TRUE(timelineAnswered(6, harness));
    EXPECT_EQ(rows(screen), 20) << "a pull-down shows the first page alone";
    EXPECT_EQ(screen->pageCount(), 2);
}

TEST_F(HomeFeed, AfterAFailedFirstPageOnlyAPullDownLoadsTheList)
{
    answer(kTimeline, bltest::CannedReply::envelope(500, QStringLiteral("服务器开小差了")));
    bltest::ScreenHarness harness;
    auto* screen = show(harness);
    ASSERT_TRUE(timelineAnswered(1, harness));
    EXPECT_EQ(screen->pageCount(), 1);
    EXPECT_TRUE(screen->refreshFooter()->isHidden()) << "no pull-up before a first page";
    answer(kTimeline, feed(cards(20)));
    // The pull-up is ignored: no request goes out and the footer stays Idle.
    screen->pullUp();
    bltest::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(requestCount(kTimeline), 1);
    EXPECT_EQ(screen->refreshFooter()->state(), platform::RefreshComponent::State::Idle);
    // Only a pull-down asks for page 1 again.
    screen->startPullDownRefresh();
    ASSERT_TRUE(timelineAnswered(2, harness));
    EXPECT_EQ(pageOf(1), QStringLiteral("1"));
    EXPECT_EQ(rows(screen), 20);
    EXPECT_EQ(screen->pageCount(), 2);
    EXPECT_FALSE(screen->refreshFooter()->isHidden());
}

TEST_F(HomeFeed, TheHomeButtonPullsDownButNotDuringARefresh)
{
    answer(kTimeline, hang());
    bltest::ScreenHarness harness;
    auto* screen = show(harness);
    ASSERT_TRUE(timelineAnswered(1, harness));
    // The first button of the tab bar named tabBar.
    auto* home = screen->view()->findChild<BLTabBar*>(QStringLiteral("tabBar"))->buttonsArray().at(0);
    // A refresh is still hung, so the tap adds no request.
    harness.tap(home);
    bltest::waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(requestCount(kTimeline), 1) << "a refresh runs already";

    answer(kTimeline, feed(cards(1)));
    // With the refresh ended, the same tap starts a pull-down.
    screen->refreshHeader()->endRefreshing();
    harness.tap(home);
    ASSERT_TRUE(timelineAnswered(2, harness));
    EXPECT_EQ(rows(screen), 1);
}

TEST_F(HomeFeed, TitleAndAnEventOnEveryAppearance)
{
    BLClick::client().clear();
    bltest::ScreenHarness harness;
    auto* screen = show(harness);
    EXPECT_EQ(screen->navigationBar()->titleLabel()->text(),
              QStringLiteral("一颗硬萌的") + BLHttpSettings::bundleDisplayName());
    // The feed shows no back button, or only a hidden one.
    EXPECT_TRUE(screen->navigationBar()->findChild<platform::Button*>(QStringLiteral("backButton")) == nullptr ||
                screen->navigationBar()->findChild<platform::Button*>(QStringLiteral("backButton"))->isHidden());
    // Pushing a screen and popping it makes the feed appear a second time, which logs load_find
    // again.
    harness.show<BLViewController>();
    harness.navigationController()->popViewController(false);
    harness.settle();
    EXPECT_EQ(BLClick::client().events().count(QStringLiteral("load_find")), 2);
}

TEST_F(HomeFeed, TheEndOfTheScreenStopsItsPagesWithoutAToast)
{
    answer(kTimeline, feed(cards(3)));
    bltest::ScreenHarness harness;
    harness.show<BLViewController>();
    auto* screen = show(harness);
    ASSERT_TRUE(timelineAnswered(1, harness));
    // The pull-up's answer is a refusal whose message must never appear.
    answer(kTimeline, bltest::CannedReply::envelope(500, QStringLiteral("不该出现")));
    screen->pullUp();
    // The feed leaves before the answer, and once it is gone the failure shows no toast.
    harness.navigationController()->popViewController(false);
    bltest::processEvents();
    bltest::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    harness.settle(std::chrono::milliseconds(10));
    EXPECT_FALSE(toasts(harness).contains(QStringLiteral("不该出现")));
}

TEST_F(HomeFeed, UnusableAnswersKeepTheRows)
{
    discoverytest::writeFeedCache(cards(2));
    answer(kTimeline, feed(cards(2)));
    bltest::ScreenHarness harness;
    auto* screen = show(harness);
    ASSERT_TRUE(timelineAnswered(1, harness));
    int asked = 1;
    // Not JSON, an object without a data field, and a bare array.
    for (const QByteArray& body : {QByteArray("not json"), QByteArray("{\"h\": 5}"), QByteArray("[1, 2]")}) {
        SCOPED_TRACE(body.toStdString());
        // The body is sent as given, with no envelope around it.
        answer(kTimeline, bltest::CannedReply::json(body));
        screen->startPullDownRefresh();
        ASSERT_TRUE(timelineAnswered(++asked, harness));
        // Each unusable answer keeps the two rows, shows a toast and returns the header to Idle.
        EXPECT_EQ(rows(screen), 2);
        EXPECT_FALSE(toasts(harness).isEmpty());
        EXPECT_EQ(screen->refreshHeader()->state(), platform::RefreshComponent::State::Idle);
    }
}

TEST_F(HomeFeed, OddRecordsNeitherCrashNorFreeze)
{
    Card big;
    // 2^53 + 1 cannot be held exactly by a double, so a jump carrying this exact id shows it was
    // read as an integer.
    big.roomId = 9007199254740993;
    // Far past what a title may be, within what an answer may be.
    big.title = QString(6 * 1024 * 1024, QLatin1Char('x'));
    // A full record, one with only a user, one with only a room, a null, and a room whose id is
    // text and whose status is an array: three of these make rows.
    QJsonArray records = {big.record(), QJsonObject{{"userResp", Card().user()}}, QJsonObject{{"roomResq", Card().room()}},
                          QJsonValue(), QJsonObject{{"roomResq", QJsonObject{{"roomId", "x"}, {"status", QJsonArray()}}}}};
    answer(kTimeline, feed(records));
    bltest::ScreenHarness harness;
    auto* screen = show(harness);
    ASSERT_TRUE(timelineAnswered(1, harness));
    // Waits until the table has a section.
    ASSERT_TRUE(bltest::waitUntil([&] { return rows(screen) >= 0; }));
    harness.settle(std::chrono::milliseconds(10));
    EXPECT_EQ(rows(screen), 3);
    // Tapping the first row records a jump with the full 64-bit room id.
    harness.tap(screen->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_FALSE(jumps.isEmpty());
    EXPECT_EQ(jumps.first().id, 9007199254740993);
}

TEST_F(HomeFeed, HeaderTapsGoToTheRouter)
{
    QJsonArray ads;
    // Links of several schemes, each with link type 2.
    const QStringList links = {QStringLiteral("https://127.0.0.1/a"), QStringLiteral("javascript:alert(1)"),
                               QStringLiteral("file:///etc/passwd"), QStringLiteral("http://127.0.0.1/b")};
    for (const QString& link : links)
        ads.append(QJsonObject{{"picUrl", QStringLiteral("")}, {"linkType", 2}, {"link", link}});
    answer(kHomepage, bltest::CannedReply::envelope(
                          200, QStringLiteral("ok"),
                          QJsonDocument(QJsonObject{{"advInfoList", ads}, {"liveHostCount", 4}, {"previewLiveCount", 3}})
                              .toJson(QJsonDocument::Compact)));
    BLClick::client().clear();
    bltest::ScreenHarness harness;
    auto* screen = show(harness);
    ASSERT_TRUE(waitForRequests(kHomepage, 1, harness));
    BLCarouselView* carousel = screen->tableHeaderView()->carouselView();
    for (int index = 0; index < links.size(); ++index)
        carousel->didSelectItemAtIndex(carousel->carousel(), index);
    ASSERT_EQ(jumps.size(), 4) << "the router decides which address opens";
    EXPECT_EQ(BLClick::client().events().count(QStringLiteral("click_find_banner")), 4);

    // The host-count and preview-count buttons also go to the router, each with its own kind.
    harness.tap(screen->tableHeaderView()->anthorCountButton());
    harness.tap(screen->tableHeaderView()->liveCountButton());
    ASSERT_EQ(jumps.size(), 6);
    EXPECT_EQ(jumps.at(4).kind, QStringLiteral("anthors"));
    EXPECT_EQ(jumps.at(5).kind, QStringLiteral("prew"));
    EXPECT_TRUE(BLClick::client().events().contains(QStringLiteral("click_find_anchorlist")));
    EXPECT_TRUE(BLClick::client().events().contains(QStringLiteral("click_find_previewlist")));
}

// Runs the backdrop test once for each screen size string.
class HomeFeedSizes : public HomeFeed, public ::testing::WithParamInterface<QString> {};

TEST_P(HomeFeedSizes, TheBackdropFollowsThePullAtTheScreensWidth)
{
    answer(kTimeline, feed(cards(3)));
    bltest::ScreenHarness harness(GetParam());
    auto* screen = show(harness);
    ASSERT_TRUE(timelineAnswered(1, harness));
    screen->refreshHeader()->endRefreshing();
    harness.settle();
    const double width = platform::mainScreenBounds().height() == 736 ? 414 : 375;
    // At rest, at offset -64, the backdrop starts at 64 under the bar and is 128 tall.
    screen->tableView()->setContentOffset(QPointF(0, -64));
    EXPECT_EQ(platform::frame(screen->headerBackView()), QRectF(0, 64, width, 128));
    // Pulled 36 points further, to -100, the backdrop grows by the same 36 to 164 while its top
    // stays at 64.
    screen->tableView()->setContentOffset(QPointF(0, -100));
    EXPECT_EQ(platform::frame(screen->headerBackView()), QRectF(0, 64, width, 164));
    EXPECT_DOUBLE_EQ(platform::frame(screen->tableHeaderView()).height(), 116) << "no banners yet";
    // The backdrop and the header's 8-point strip keep the picture's left
    // edge and stretch the rest.
    auto* strip = screen->tableHeaderView()->findChild<platform::ImageView*>(QStringLiteral("stripImageView"));
    ASSERT_NE(strip, nullptr);
    for (const platform::ImageView* picture : std::initializer_list<const platform::ImageView*>{screen->headerBackView(), strip}) {
        EXPECT_EQ(picture->image().name(), QStringLiteral("pic_find_loading"));
        EXPECT_EQ(picture->image().capInsets(), QMarginsF(1, 0, 0, 0));
    }
    // The strip spans the width, 8 points high at the header's top.
    EXPECT_EQ(platform::frame(strip), QRectF(0, 0, width, 8));
    // Cells span the full screen width.
    EXPECT_DOUBLE_EQ(platform::frame(screen->tableView()->cellForRowAtIndexPath({0, 0})).width(),
                     platform::mainScreenBounds().width());
    harness.grab(QStringLiteral("home-feed-") + GetParam().section(QLatin1Char('@'), 0, 0));
}

INSTANTIATE_TEST_SUITE_P(HomeFeed, HomeFeedSizes,
                         ::testing::Values(QStringLiteral("320x480@2"), QStringLiteral("320x568@2"),
                                           QStringLiteral("375x667@2"), QStringLiteral("414x736@3")),
                         [](const auto& info) { return info.param.section(QLatin1Char('@'), 0, 0).toStdString(); });

// A finger pulls the feed down and lets go; the page answers while the feed
// still bounces back (a quick answer) or once it came to rest (a slow
// one). While it refreshes the feed rests with the header's room open;
// once the refresh has ended it rests at its top, the banner whole under
// the bar, and is still there 8 s later.
TEST_F(HomeFeed, APullDownByAFingerRestsAtTheTopOnceThePageCame)
{
    // Two screen sizes, each with a quick answer and with one held until the feed rests.
    const struct {
        const char* screen;
        bool quick;
    } cases[] = {
        {"320x480@2", true},
        {"320x480@2", false},
        {"414x736@3", true},
        {"414x736@3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + (c.quick ? ", a quick answer" : ", a slow answer"));
        answer(kTimeline, feed(cards(20)));
        answer(kHomepage, bltest::CannedReply::envelope(200, QStringLiteral("ok"), header(3, 4, 2)));
        bltest::ScreenHarness harness(QString::fromLatin1(c.screen));
        auto* screen = show(harness);
        // The request count runs on across loops, so asked is this screen's first request.
        const int asked = requestCount(kTimeline) + 1;
        ASSERT_TRUE(timelineAnswered(asked, harness));
        harness.settle();
        platform::TableView* table = screen->tableView();
        // The feed rests at -64, under the bar.
        ASSERT_DOUBLE_EQ(table->contentOffset().y(), -64);
        // The finger's bounce runs on the real clock: the shared clock runs
        // alongside it, as on a phone, until the content is at rest.
        QScroller* scroller = QScroller::scroller(table);
        // Polls until the scroller is Inactive. Each poll advances the shared clock by the real
        // milliseconds since the last one, then settles, and the lambda returns whether rest was
        // reached.
        const auto atRest = [&] {
            QElapsedTimer real;
            real.start();
            const bool still = bltest::waitUntil([&] {
                harness.time.advance(std::chrono::milliseconds(real.restart()));
                return scroller->state() == QScroller::Inactive;
            });
            harness.settle();
            return still;
        };

        std::function<void()> release;
        bltest::CannedReply page = feed(cards(20, 100));
        if (!c.quick)
            page.heldBack = [&release](std::function<void()> answer) { release = std::move(answer); };
        answer(kTimeline, page);
        bool lifted = false;
        // The drag starts 150 points down the table at mid-width and moves 250 points down with
        // 300 as its duration, setting lifted when the finger goes up.
        const QPointF from = table->mapTo(&harness.window(), QPointF(table->width() / 2, 150));
        platform::SyntheticTouch::drag(&harness.window(), from, from + QPointF(0, 250), 300, [&](bool) { lifted = true; });
        // The pull started a refresh once the next timeline request has been seen.
        ASSERT_TRUE(bltest::waitUntil([&] { return lifted && requestCount(kTimeline) == asked + 1; }));
        if (!c.quick) {
            ASSERT_TRUE(atRest());
            EXPECT_DOUBLE_EQ(table->contentOffset().y(), -64 - BLDiscoveryHeaderView::kRefreshingHeight)
                << "the header's room shows while the feed refreshes";
            ASSERT_TRUE(bltest::waitUntil([&] { return bool(release); }));
            release();
        }
        ASSERT_TRUE(timelineAnswered(asked + 1, harness));
        ASSERT_TRUE(atRest());
        // The new page's first card, id 100, is on top.
        ASSERT_EQ(firstTitle(screen), QStringLiteral("房间100"));
        // Eight seconds later the feed has not moved from its top.
        harness.settle(std::chrono::seconds(8));
        EXPECT_DOUBLE_EQ(table->contentOffset().y(), -64);
        EXPECT_DOUBLE_EQ(screen->tableHeaderView()->mapTo(&harness.window(), QPointF(0, 0)).y(), 64)
            << "the banner starts under the bar";
    }
}
