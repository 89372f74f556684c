// The feed's pull-down header and pull-up footer: what each state shows,
// and a repeated state that changes nothing.
#include "BLUI/Common/BLDiscoveryLivingImageView.h"
#include "BLUI/Discovery/BLDiscoveryFooterView.h"
#include "BLUI/Discovery/BLDiscoveryHeaderView.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include "support/WindowHarness.h"

#include <gtest/gtest.h>

namespace {

using State = platform::RefreshComponent::State;

// The parameter is the screen spec passed to WindowHarness. The instantiation names each run by
// the part before '@', e.g. "375x667".
class RefreshViews : public ::testing::TestWithParam<QString> {
protected:
    // Builds a full-screen table holding the discovery header and footer. Their callbacks only
    // count calls, so tests can prove that a repeated begin or state starts no second refresh.
    RefreshViews()
        : harness(GetParam())
    {
        table = new platform::TableView;
        platform::addSubview(harness.contentView(), table);
        platform::setFrame(table, platform::mainScreenBounds());
        header = platform::RefreshComponent::create<BLDiscoveryHeaderView>([this] { ++headerCalls; });
        footer = platform::RefreshComponent::create<BLDiscoveryFooterView>([this] { ++footerCalls; });
        platform::setRefreshHeader(table, header);
        platform::setRefreshFooter(table, footer);
        harness.settle();
    }

    bltest::WindowHarness harness;
    platform::TableView* table = nullptr;
    BLDiscoveryHeaderView* header = nullptr;
    BLDiscoveryFooterView* footer = nullptr;
    int headerCalls = 0;
    int footerCalls = 0;
};

} // namespace

TEST_P(RefreshViews, TheHeaderGrowsAndAnimatesOnlyWhileRefreshingOnce)
{
    // At rest the header is 50 high. Pulling alone neither starts the animation nor colours the
    // background.
    EXPECT_DOUBLE_EQ(header->componentHeight(), 50);
    header->setState(State::Pulling);
    EXPECT_FALSE(header->animatingImageView()->imageView()->isAnimating());
    EXPECT_EQ(header->loadingBgView()->backgroundColor(), QColor(Qt::transparent));

    // The refresh is begun twice with a settle after each. The call count must stay at 1.
    header->beginRefreshing();
    harness.settle(std::chrono::milliseconds(10));
    header->beginRefreshing();
    harness.settle(std::chrono::milliseconds(10));
    EXPECT_EQ(headerCalls, 1) << "asking again during a refresh starts nothing";
    EXPECT_DOUBLE_EQ(header->componentHeight(), 114);
    EXPECT_TRUE(header->animatingImageView()->imageView()->isAnimating());
    EXPECT_EQ(header->loadingBgView()->backgroundColor(), QColor(0xED, 0xED, 0xED));
    // The 414x736 instance expects a 414-wide image view, and the other two instances expect 375.
    const double width = platform::mainScreenBounds().height() == 736 ? 414 : 375;
    EXPECT_DOUBLE_EQ(platform::frame(header->animatingImageView()).width(), width);
    // The grey background reaches down to the header's full refreshing height.
    EXPECT_DOUBLE_EQ(platform::frame(header->loadingBgView()).bottom(), header->componentHeight());

    header->endRefreshing();
    harness.settle();
    EXPECT_DOUBLE_EQ(header->componentHeight(), 50);
    EXPECT_FALSE(header->animatingImageView()->imageView()->isAnimating());
    EXPECT_EQ(header->loadingBgView()->backgroundColor(), QColor(Qt::transparent));
}

TEST_P(RefreshViews, TheRefreshDrawingIsASpinnerOfItsOwnSizeInTheMiddle)
{
    header->beginRefreshing();
    harness.settle(std::chrono::milliseconds(10));
    // The header's rectangle is mapped into window coordinates before grabbing. The image is in
    // device pixels, so sizes are divided by devicePixelRatio further down.
    const QRect area(header->mapTo(&harness.window(), QPoint(0, 0)), header->size());
    const QImage drawn = harness.window().grab(area).toImage();
    // The drawing's red stroke (an arc of the spinner): where it reaches,
    // in points.
    QRect red;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            // Strongly red pixels are collected into one bounding rectangle; the union grows to
            // cover each hit.
            if (c.red() > 200 && c.green() < 150 && c.blue() < 150)
                red |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(red.isEmpty()) << "the drawing shows";
    const double ratio = drawn.devicePixelRatio();
    const QRectF reach(red.x() / ratio, red.y() / ratio, red.width() / ratio, red.height() / ratio);
    // The red reach must fit in 40 by 40 points and lie within 20 points either side of the
    // screen's horizontal middle.
    EXPECT_LE(reach.width(), 40);
    EXPECT_LE(reach.height(), 40);
    const double middle = platform::mainScreenBounds().width() / 2;
    EXPECT_GE(reach.left(), middle - 20) << "within the 40 points in the middle of the screen";
    EXPECT_LE(reach.right(), middle + 20);
}

TEST_P(RefreshViews, TheFooterSaysWhatLettingGoWillDo)
{
    // Idle and WillRefresh leave the label empty. Each state sets its text directly, and the
    // spinner runs only while Refreshing.
    const QList<std::pair<State, QString>> cases = {
        {State::Pulling, QStringLiteral("往上拉可以加载更多")},
        {State::Refreshing, QStringLiteral("努力加载ing...")},
        {State::Idle, QString()},
        {State::WillRefresh, QString()},
        {State::NoMoreData, QStringLiteral("没有更多数据了")},
    };
    for (const auto& [state, text] : cases) {
        SCOPED_TRACE(int(state));
        footer->setState(state);
        EXPECT_EQ(footer->label()->text(), text);
        EXPECT_EQ(footer->loading()->isAnimating(), state == State::Refreshing);
    }
    footer->setState(State::Refreshing);
    harness.settle(std::chrono::milliseconds(10));
    // The count is taken after the first Refreshing because the loop above may already have
    // started a refresh; only the repeat must add nothing.
    const int calls = footerCalls;
    footer->setState(State::Refreshing);
    harness.settle(std::chrono::milliseconds(10));
    EXPECT_EQ(footerCalls, calls) << "a repeated state is ignored";
    // The spinner's right edge sits 20 points to the left of the label.
    EXPECT_DOUBLE_EQ(platform::frame(footer->loading()).right(), platform::frame(footer->label()).left() - 20);
}

INSTANTIATE_TEST_SUITE_P(RefreshViews, RefreshViews,
                         ::testing::Values(QStringLiteral("320x480@2"), QStringLiteral("375x667@2"),
                                           QStringLiteral("414x736@3")),
                         [](const auto& info) { return info.param.section(QLatin1Char('@'), 0, 0).toStdString(); });
