/*
 * Checks where a ScrollView rests, meaning its offset limits under an inset, after a drag, with
 * paging, after an animated move and when asked to show a rect. It also checks the order of the
 * delegate calls each path makes. Each test gets a fresh 320×480 view over 2000-high content, with
 * ScrollRecorder as its delegate. ManualTime holds time still until a test advances it; 400 ms is
 * treated as long enough for any settle or animation to end.
 */
#include "platform/ManualTime.h"
#include "platform/ui/ScrollView.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::ScrollView;

namespace {

// Each call is logged by name, so a test compares the whole sequence at once.
struct ScrollRecorder : platform::ScrollViewDelegate {
    QStringList log;
    void scrollViewWillBeginDragging(ScrollView*) override { log << "willBeginDragging"; }
    void scrollViewDidEndDragging(ScrollView*, bool decelerate) override
    {
        log << (decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(ScrollView*) override { log << "willBeginDecelerating"; }
    void scrollViewDidEndDecelerating(ScrollView*) override { log << "didEndDecelerating"; }
    void scrollViewDidEndScrollingAnimation(ScrollView*) override { log << "didEndScrollingAnimation"; }
};

struct Scrolling : ::testing::Test {
    // Declared before view so the manual clock exists when the view is built.
    platform::ManualTime time;
    ScrollView view;
    ScrollRecorder recorder;
    Scrolling()
    {
        platform::setFrame(&view, QRectF(0, 0, 320, 480));
        view.setContentSize(QSizeF(320, 2000));
        view.setDelegate(&recorder);
    }
};

} // namespace

TEST_F(Scrolling, RestingOffsetsFollowTheInset)
{
    view.setContentInset({64, 0, 56, 0});
    // The top inset lets the offset go 64 above the content.
    EXPECT_EQ(view.minimumContentOffset(), QPointF(0, -64));
    // The bottom limit is 2000 + 56 − 480 = 1576.
    EXPECT_EQ(view.maximumContentOffset(), QPointF(0, 2000 + 56 - 480));
    view.setContentSize(QSizeF(320, 100));
    // Content of 100 would give 100 + 56 − 480 = −324, below the minimum. The maximum is therefore
    // held at −64.
    EXPECT_EQ(view.maximumContentOffset(), QPointF(0, -64)) << "short content rests at the top";
}

TEST_F(Scrolling, ContentViewMovesWithTheOffset)
{
    view.setContentOffset(QPointF(0, 150));
    // The content view moves opposite to the offset.
    EXPECT_EQ(platform::frame(view.contentView()).topLeft(), QPointF(0, -150));
}

TEST_F(Scrolling, PullPastTheTopSettlesBackAfterTheFingerLifts)
{
    view.beginDragging();
    view.setContentOffset(QPointF(0, -80));
    // The drag is released without velocity, but −80 lies outside the range. The view decelerates
    // back to 0 all the same, and the log records the decelerate flag as set.
    view.endDragging(false);
    EXPECT_TRUE(view.isDecelerating());
    time.advance(400ms);
    EXPECT_EQ(view.contentOffset(), QPointF(0, 0));
    EXPECT_EQ(recorder.log, (QStringList{"willBeginDragging", "didEndDragging(decelerate)", "willBeginDecelerating",
                                         "didEndDecelerating"}));
}

TEST_F(Scrolling, ADragThatRestsInsideEndsWithoutDeceleration)
{
    view.beginDragging();
    view.setContentOffset(QPointF(0, 300));
    // An offset of 300 is within 0..1520, so nothing moves after the release and no deceleration
    // is logged.
    view.endDragging(false);
    EXPECT_FALSE(view.isDecelerating());
    EXPECT_EQ(recorder.log, (QStringList{"willBeginDragging", "didEndDragging"}));
}

TEST_F(Scrolling, PagingSettlesOnTheNearestPage)
{
    view.setContentSize(QSizeF(320 * 4, 480));
    view.setPagingEnabled(true);
    view.beginDragging();
    // On 320-wide pages, 500 / 320 ≈ 1.56 rounds to page 2, which starts at 640.
    view.setContentOffset(QPointF(500, 0));
    view.endDragging(true);
    time.advance(400ms);
    EXPECT_EQ(view.contentOffset(), QPointF(640, 0));
    view.beginDragging();
    // A value of 700 gives 2.19, which still rounds to page 2 at 640. Each settle logs one
    // didEndDecelerating, so there are two in all.
    view.setContentOffset(QPointF(700, 0));
    view.endDragging(true);
    time.advance(400ms);
    EXPECT_EQ(view.contentOffset(), QPointF(640, 0));
    EXPECT_EQ(recorder.log.count("didEndDecelerating"), 2);
}

TEST_F(Scrolling, AnimatedOffsetGlidesAndReportsItsEnd)
{
    view.setContentOffset(QPointF(0, 500), true);
    // An animated set does not arrive at once. Only the animation's end is logged, with no
    // dragging calls.
    EXPECT_LT(view.contentOffset().y(), 500);
    time.advance(400ms);
    EXPECT_EQ(view.contentOffset(), QPointF(0, 500));
    EXPECT_EQ(recorder.log, QStringList{"didEndScrollingAnimation"});
}

TEST_F(Scrolling, ScrollingCanBeLocked)
{
    view.setScrollEnabled(false);
    EXPECT_FALSE(view.isScrollEnabled());
    view.setScrollEnabled(true);
    EXPECT_TRUE(view.isScrollEnabled());
}

TEST_F(Scrolling, ARectComesToRestWhereAsked)
{
    using Position = ScrollView::ScrollPosition;
    view.setContentSize(QSizeF(2000, 2000));
    const QRectF rect(1000, 1000, 40, 60);
    const struct {
        Position position;
        QPointF offset;
    } cases[] = {
        {Position::None, {1040 - 320, 1060 - 480}}, // as little as shows it
        {Position::Top, {0, 1000}},
        {Position::Middle, {0, 1030 - 240}},
        {Position::Bottom, {0, 1060 - 480}},
        {Position::Left, {1000, 0}},
        {Position::CenteredHorizontally, {1020 - 160, 0}},
        {Position::Right, {1040 - 320, 0}},
    };
    for (const auto& c : cases) {
        // Each case starts from the origin, so the axis a position does not name stays at 0.
        view.setContentOffset(QPointF(0, 0));
        view.scrollRectToPosition(rect, c.position, false);
        EXPECT_EQ(view.contentOffset(), c.offset) << int(c.position);
    }
    // Never past the end of the content.
    view.setContentOffset(QPointF(0, 0));
    view.scrollRectToPosition(QRectF(1960, 1960, 40, 40), Position::Top, false);
    // Top would put y at 1960, past the last offset 2000 − 480 = 1520, so the view stops there.
    EXPECT_EQ(view.contentOffset(), QPointF(0, 2000 - 480));
}

TEST_F(Scrolling, ARectCentredInAViewOfOddSizeRestsOnAWholePage)
{
    platform::setFrame(&view, QRectF(0, 0, 375, 667));
    view.setContentSize(QSizeF(375 * 5, 667 * 5));
    // The odd width has a half of 187.5. The rect's centre, 937.5, less 187.5 gives exactly 750,
    // the page's own offset, and the same holds for 1334 vertically.
    view.scrollRectToPosition(QRectF(750, 0, 375, 667), ScrollView::ScrollPosition::CenteredHorizontally, false);
    EXPECT_EQ(view.contentOffset().x(), 750);
    view.scrollRectToPosition(QRectF(0, 1334, 375, 667), ScrollView::ScrollPosition::CenteredVertically, false);
    EXPECT_EQ(view.contentOffset().y(), 1334);
}
