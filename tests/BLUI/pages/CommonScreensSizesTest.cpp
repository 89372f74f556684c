/*
 * Checks that the log page, the web page, the live table's refresh header and the code button fit
 * the screen width, for each logical screen size the harness lists. One harness per size serves
 * all four checks. Its manual clock is advanced so the code button's countdown has ticked before
 * the screenshot is taken.
 */
#include "BLUI/Common/BLCodeButton.h"
#include "BLUI/Common/BLLiveTableHeaderView.h"
#include "BLUI/Common/BLLogViewController.h"
#include "BLUI/Common/BLWebViewController.h"
#include "platform/ManualTime.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"

#include "support/ScreenHarness.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
class CommonScreens : public ::testing::TestWithParam<QString> {};
} // namespace

TEST_P(CommonScreens, PagesAndViewsSpanTheScreen)
{
    bltest::ScreenHarness harness(GetParam());
    platform::ManualTime& time = harness.time;
    const QRectF bounds = platform::mainScreenBounds();

    auto* log = harness.show<BLLogViewController>();
    EXPECT_DOUBLE_EQ(platform::frame(log->textView()).width(), bounds.width());
    EXPECT_DOUBLE_EQ(platform::frame(log->textView()).bottom(), log->view()->height());
    EXPECT_DOUBLE_EQ(platform::frame(log->navigationBar()).width(), bounds.width());

    auto* web = new BLWebViewController;
    web->setUrlString(QStringLiteral("about:blank"));
    harness.showScreen(web);
    // about:blank needs no server, and the web view still sits at 64 and fills the rest of the
    // view's height.
    EXPECT_EQ(platform::frame(web->webView()), QRectF(0, 64, bounds.width(), web->view()->height() - 64));

    platform::TableView table;
    platform::setFrame(&table, QRectF(0, 0, bounds.width(), bounds.height() - 64));
    auto* header = BLLiveTableHeaderView::headerWithRefreshingBlock([] {});
    platform::setRefreshHeader(&table, header);
    EXPECT_DOUBLE_EQ(platform::frame(header).width(), bounds.width());
    EXPECT_GT(platform::frame(header->gifView()).right(), 0);
    // The header's gif view must end within the left half of the screen width.
    EXPECT_LE(platform::frame(header->gifView()).right(), bounds.width() / 2);

    BLCodeButton button;
    platform::setFrame(&button, QRectF(0, 0, 90, 30));
    button.startWithSecond(60);
    time.advance(1s);
    EXPECT_FALSE(bltest::grabToPng(&button, QStringLiteral("code-button-") + GetParam()).isEmpty());
}

// Test names keep the part before '@', so 320x480@2 becomes 320x480.
INSTANTIATE_TEST_SUITE_P(BLCommon, CommonScreens, ::testing::ValuesIn(bltest::logicalScreens()),
                         [](const auto& info) { return info.param.section(QLatin1Char('@'), 0, 0).toStdString(); });
