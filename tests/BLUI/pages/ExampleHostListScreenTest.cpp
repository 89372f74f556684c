// The model screen in the harness: its rows come from a loopback server,
// a tap opens the host's page, a failed answer shows its message, and it
// fits the narrowest and the widest screen.
#include "BLBusiness/API/BLAPIFilter.h"
#include "BLCore/BLHttpSettings.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLTableEmptyView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHud.h"

#include "support/LoopbackHttpServer.h"
#include "support/ScreenHarness.h"

#include "ExampleHostCell.h"
#include "ExampleHostListScreen.h"

#include <gtest/gtest.h>

namespace {

// Canned data payload with a cursor and three hosts; the reply wraps it in the response envelope
// with status 200.
const QByteArray kHosts = R"({"cursor": 5, "data": [
    {"id": 11, "nickname": "晚风电台", "introduction": "每晚十点，陪你入睡"},
    {"id": 12, "nickname": "老周说书", "introduction": "评书与相声"},
    {"id": 13, "nickname": "Mia", "introduction": "Acoustic covers"}]})";

struct HostList : ::testing::Test {
    bltest::LoopbackHttpServer server;
    bltest::CannedReply reply = bltest::CannedReply::envelope(200, QStringLiteral("ok"), kHosts);

    HostList()
    {
        // Resets the API filter's limited-call data before each test.
        BLAPIFilter::instance().cleanupAPILimitedData();
        // Points requests at the loopback server; the destructor sets the root back to empty.
        BLHttpSettings::setApiRoot(server.apiRoot());
        // The handler returns whatever reply holds when the request arrives, so a test can replace
        // reply before it shows the screen.
        server.setHandler([this](const bltest::RecordedRequest&) { return reply; });
    }
    ~HostList() override { BLHttpSettings::setApiRoot(QString()); }

    ExampleHostListScreen* showList(bltest::ScreenHarness& harness)
    {
        auto* screen = harness.show<ExampleHostListScreen>();
        // Waits for exactly one request and for the table to show sections or the empty view, then
        // settles the harness before the test inspects it.
        EXPECT_TRUE(bltest::waitUntil([&] { return server.requests().size() == 1 && isAnswered(screen); }));
        harness.settle();
        return screen;
    }
    static bool isAnswered(ExampleHostListScreen* screen)
    {
        // Either condition counts as an answer: success fills a section, and failure leaves no
        // rows so the empty data set shows.
        return screen->tableView()->numberOfSections() > 0 || screen->tableView()->isShowingEmptyDataSet();
    }
    static QStringList toasts(bltest::ScreenHarness& harness)
    {
        QStringList texts;
        // Toasts are found as ProgressHud children of the window, and their label texts are
        // collected.
        for (auto* hud : harness.window().findChildren<platform::ProgressHud*>())
            texts << hud->labelText();
        return texts;
    }
};

} // namespace

TEST_F(HostList, RowsShowEachHostUnderTheTitledBar)
{
    bltest::ScreenHarness harness;
    auto* screen = showList(harness);
    EXPECT_EQ(server.requests().at(0).path, QStringLiteral("/api/v2/user/queryAnchors"));
    EXPECT_EQ(screen->navigationBar()->titleLabel()->text(), QStringLiteral("入驻播主"));
    auto* table = harness.child<platform::TableView>(QStringLiteral("tableView"));
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    auto* first = static_cast<ExampleHostCell*>(table->cellForRowAtIndexPath({0, 0}));
    EXPECT_EQ(first->nameLabel()->text(), QStringLiteral("晚风电台"));
    EXPECT_EQ(first->introductionLabel()->text(), QStringLiteral("每晚十点，陪你入睡"));
    EXPECT_EQ(first->nameLabel()->textColor(), BLColors::kText);
    EXPECT_EQ(first->introductionLabel()->textColor(), BLColors::kTextHint);
    // Rows are kHeight tall, so the third row starts at 2 × 60 = 120.
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 2}).top(), 2 * ExampleHostCell::kHeight);
}

TEST_F(HostList, ATapOpensTheHostsPageAndBackReturns)
{
    bltest::ScreenHarness harness;
    auto* screen = showList(harness);
    harness.tap(screen->tableView()->cellForRowAtIndexPath({0, 1}));
    harness.settle();
    auto* navigation = harness.navigationController();
    ASSERT_EQ(navigation->viewControllers().size(), 2);
    auto* page = static_cast<BLViewController*>(navigation->topViewController());
    EXPECT_EQ(page->navigationBar()->titleLabel()->text(), QStringLiteral("老周说书"));
    // The tapped row must not stay selected after the push.
    EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow().has_value()) << "the row is deselected";

    harness.tap(page->view()->findChild<platform::Button*>(QStringLiteral("backButton")));
    harness.settle();
    EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(HostList, AFailedAnswerShowsItsMessageOverTheEmptyList)
{
    // A 500 envelope carrying only a message. It is set before the harness shows the screen so the
    // first request gets it.
    reply = bltest::CannedReply::envelope(500, QStringLiteral("服务器开小差了"));
    bltest::ScreenHarness harness;
    auto* screen = showList(harness);
    EXPECT_TRUE(toasts(harness).contains(QStringLiteral("服务器开小差了")));
    ASSERT_TRUE(screen->tableView()->isShowingEmptyDataSet());
    auto* empty = harness.child<BLTableEmptyView>(QStringLiteral("emptyView"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->label()->text(), QStringLiteral("暂无入驻播主"));
    harness.grab(QStringLiteral("example-host-list-failed"));
}

// Combines the fixture with a string parameter naming a screen size such as 320x480@2.
class HostListSizes : public HostList, public ::testing::WithParamInterface<QString> {};

TEST_P(HostListSizes, FitsTheScreenWidth)
{
    bltest::ScreenHarness harness(GetParam());
    auto* screen = showList(harness);
    const double width = platform::mainScreenBounds().width();
    EXPECT_DOUBLE_EQ(platform::frame(screen->tableView()).width(), width);
    auto* cell = static_cast<ExampleHostCell*>(screen->tableView()->cellForRowAtIndexPath({0, 0}));
    // The name label is inset 16 on each side, so its width is the screen width minus 32.
    EXPECT_DOUBLE_EQ(platform::frame(cell->nameLabel()).width(), width - 32);
    EXPECT_FALSE(harness.grab(QStringLiteral("example-host-list-") + GetParam()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(ExampleHostListScreen, HostListSizes,
                         ::testing::Values(QStringLiteral("320x480@2"), QStringLiteral("414x736@3")),
                         [](const auto& info) { return info.param.section(QLatin1Char('@'), 0, 0).toStdString(); });
