/*
 * Checks the pull-to-refresh header and footer attached to a scroll view. Dragging past a
 * threshold moves a component from Idle to Pulling, and lifting turns it into Refreshing. The
 * callback runs on a later event-loop turn, and the component widens the content inset by its
 * height until endRefreshing restores it. The Refreshing fixture shows a 375 x 600 view with 1000
 * of content and a top inset of 64, resting at -64, and counts header and footer callbacks.
 * ManualTime drives settling, except where QScroller's bounce needs the real clock.
 */
#include "platform/ManualTime.h"
#include "platform/automation/SyntheticTouch.h"
#include "platform/ui/Refresh.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QScroller>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using State = platform::RefreshComponent::State;

namespace {

struct Refreshing : ::testing::Test {
    platform::ManualTime time;
    platform::Window window;
    platform::ScrollView* view = nullptr;
    platform::RefreshHeader* header = nullptr;
    platform::RefreshBackFooter* footer = nullptr;
    int pulledDown = 0;
    int pulledUp = 0;

    Refreshing()
    {
        view = new platform::ScrollView;
        platform::addSubview(window.contentView(), view);
        platform::setFrame(view, QRectF(0, 0, 375, 600));
        view->setContentInset({64, 0, 0, 0});
        view->setContentSize(QSizeF(375, 1000));
        // -64 is the resting offset under the top inset, with the content's top edge in view.
        view->setContentOffset(QPointF(0, -64));
        header = platform::RefreshComponent::create<platform::RefreshHeader>([this] { ++pulledDown; });
        platform::setRefreshHeader(view, header);
        footer = platform::RefreshComponent::create<platform::RefreshBackFooter>([this] { ++pulledUp; });
        platform::setRefreshFooter(view, footer);
        window.makeKeyAndVisible();
    }

    // Sets the offset as a finger would; tests wrap it in beginDragging and endDragging when a
    // drag is meant.
    void drag(double y) { view->setContentOffset(QPointF(0, y)); }
};

} // namespace

TEST_F(Refreshing, HeaderFollowsThePullAndRefreshesOnRelease)
{
    // The header triggers once the offset passes its own height beyond the resting -64.
    const double threshold = -64 - platform::RefreshHeader::kHeight;
    view->beginDragging();
    // While dragging, the state follows the offset: 10 short stays Idle, 1 past is Pulling, and
    // moving back inside returns to Idle.
    drag(threshold + 10);
    EXPECT_EQ(header->state(), State::Idle);
    drag(threshold - 1);
    EXPECT_EQ(header->state(), State::Pulling);
    drag(threshold + 1);
    EXPECT_EQ(header->state(), State::Idle) << "dragged back";
    drag(threshold - 20);
    view->endDragging(false);
    view->setContentOffset(QPointF(0, threshold - 19)); // the first settling step
    EXPECT_EQ(header->state(), State::Refreshing);
    EXPECT_EQ(pulledDown, 0) << "the callback comes at the next turn";
    bltest::processEvents();
    EXPECT_EQ(pulledDown, 1);
    // Refreshing widens the top inset by the header's height, and after 400 ms the content rests
    // with the header in view.
    EXPECT_DOUBLE_EQ(view->contentInset().top, 64 + platform::RefreshHeader::kHeight);
    time.advance(400ms);
    EXPECT_DOUBLE_EQ(view->contentOffset().y(), -64 - platform::RefreshHeader::kHeight);

    // Ending restores the inset at once, the offset animates back to -64, and the callback does
    // not run again.
    header->endRefreshing();
    EXPECT_EQ(header->state(), State::Idle);
    EXPECT_DOUBLE_EQ(view->contentInset().top, 64);
    time.advance(400ms);
    EXPECT_DOUBLE_EQ(view->contentOffset().y(), -64);
    EXPECT_EQ(pulledDown, 1);
}

TEST_F(Refreshing, BeginningTwiceRefreshesOnce)
{
    header->beginRefreshing();
    // A second begin while already refreshing neither restarts the refresh nor calls back twice.
    header->beginRefreshing();
    bltest::processEvents();
    EXPECT_EQ(header->state(), State::Refreshing);
    EXPECT_EQ(pulledDown, 1);
    EXPECT_DOUBLE_EQ(view->contentOffset().y(), -64 - platform::RefreshHeader::kHeight);
}

TEST_F(Refreshing, BeginningOffScreenWaitsUntilShown)
{
    platform::ScrollView hidden;
    int calls = 0;
    auto* own = platform::RefreshComponent::create<platform::RefreshHeader>([&] { ++calls; });
    platform::setRefreshHeader(&hidden, own);
    // The view has no frame and is not shown, so the header waits in WillRefresh, which
    // isRefreshing already counts. It starts once the view is sized and shown.
    own->beginRefreshing();
    EXPECT_EQ(own->state(), State::WillRefresh);
    EXPECT_TRUE(own->isRefreshing());
    platform::setFrame(&hidden, QRectF(0, 0, 320, 480));
    hidden.show();
    bltest::processEvents();
    bltest::processEvents();
    EXPECT_EQ(own->state(), State::Refreshing);
    EXPECT_EQ(calls, 1);
}

TEST_F(Refreshing, FooterPullsUpPastTheBottom)
{
    const double bottom = 1000 - 600; // resting offset at the end of the content
    view->beginDragging();
    drag(bottom + 10);
    EXPECT_EQ(footer->state(), State::Idle);
    // The footer needs a pull of its own height past the 400 resting offset. It then holds the
    // bottom inset open by that height until endRefreshing.
    drag(bottom + platform::RefreshBackFooter::kHeight + 1);
    EXPECT_EQ(footer->state(), State::Pulling);
    view->endDragging(false);
    view->setContentOffset(QPointF(0, bottom + platform::RefreshBackFooter::kHeight));
    EXPECT_EQ(footer->state(), State::Refreshing);
    bltest::processEvents();
    EXPECT_EQ(pulledUp, 1);
    EXPECT_DOUBLE_EQ(view->contentInset().bottom, platform::RefreshBackFooter::kHeight);
    footer->endRefreshing();
    EXPECT_DOUBLE_EQ(view->contentInset().bottom, 0);
    EXPECT_EQ(footer->state(), State::Idle);
}

TEST_F(Refreshing, NoMoreDataHoldsUntilReset)
{
    // NoMoreData ignores any pull, however far, until resetNoMoreData returns it to Idle.
    footer->endRefreshingWithNoMoreData();
    const double bottom = 1000 - 600;
    view->beginDragging();
    drag(bottom + 200);
    view->endDragging(false);
    bltest::processEvents();
    EXPECT_EQ(footer->state(), State::NoMoreData);
    EXPECT_EQ(pulledUp, 0);
    footer->resetNoMoreData();
    EXPECT_EQ(footer->state(), State::Idle);
}

TEST_F(Refreshing, HeaderSitsAboveTheContent)
{
    EXPECT_DOUBLE_EQ(platform::frame(header).bottom(), 64) << "directly above the content's top edge";
    EXPECT_DOUBLE_EQ(platform::frame(header).width(), 375);
    EXPECT_EQ(platform::refreshHeader(view), header);
    EXPECT_EQ(platform::refreshFooter(view), footer);
}

TEST_F(Refreshing, GifHeaderPlaysItsFramesOnlyWhileRefreshing)
{
    auto* gif = platform::RefreshComponent::create<platform::RefreshGifHeader>([] {});
    const QList<platform::Image> frames{platform::Image(QImage(20, 20, QImage::Format_ARGB32), "a"),
                                        platform::Image(QImage(20, 20, QImage::Format_ARGB32), "b")};
    // The gif header plays the frames set for Refreshing once a refresh begins, shows that state's
    // title in its label, and stops animating when the refresh ends.
    gif->setImages(frames, 0.2, State::Refreshing);
    gif->setImages(frames, State::Idle);
    platform::setRefreshHeader(view, gif);
    gif->beginRefreshing();
    EXPECT_TRUE(gif->gifView()->isAnimating());
    EXPECT_EQ(gif->stateLabel()->text(), gif->title(State::Refreshing));
    gif->endRefreshing();
    EXPECT_FALSE(gif->gifView()->isAnimating());
}

// A finger pulls the content past its edge and lets go while the content
// bounces back; the refresh that starts ends at once (a quick answer) or
// once the content came to rest (a slow one). While refreshing the content
// rests with the component's room open; once the refresh ended it rests at
// its edge again: the bounce, aimed at the edges as they were, ends when
// the refresh moves them, and the content settles within the new ones.
TEST_F(Refreshing, AFingersPullRestsAtTheEdgeOnceTheRefreshEnds)
{
    const double bottom = 1000 - 600;
    const struct {
        const char* name;
        bool header;
        bool endsAtOnce;
    } cases[] = {
        {"pull-down, a quick answer", true, true},
        {"pull-down, a slow answer", true, false},
        {"pull-up, a quick answer", false, true},
        {"pull-up, a slow answer", false, false},
    };
    // The finger's bounce runs on the real clock: the shared clock runs
    // alongside it, as on a phone, until the content is at rest.
    QScroller* scroller = QScroller::scroller(view);
    // Each poll steps the shared clock by the real time elapsed, so ManualTime timers keep pace
    // with QScroller's bounce. One more second is given once the scroller stops.
    const auto atRest = [&] {
        QElapsedTimer real;
        real.start();
        const bool still = bltest::waitUntil([&] {
            time.advance(std::chrono::milliseconds(real.restart()));
            return scroller->state() == QScroller::Inactive;
        });
        time.advance(1s);
        return still;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // static_cast gives both branches of ?: the same base pointer type.
        platform::RefreshComponent* component = c.header ? static_cast<platform::RefreshComponent*>(header) : footer;
        int& calls = c.header ? pulledDown : pulledUp;
        const int callsBefore = calls;
        // edge is where the content rests without a refresh, and refreshing is that edge moved out
        // by the component's height.
        const double edge = c.header ? -64 : bottom;
        const double refreshing = c.header ? edge - platform::RefreshHeader::kHeight
                                           : edge + platform::RefreshBackFooter::kHeight;
        view->setContentOffset(QPointF(0, edge));
        bool lifted = false;
        const QPointF from(180, c.header ? 150 : 450);
        // The drag starts high for the header and low for the footer and moves 250 in the
        // direction that pulls content past that edge.
        platform::SyntheticTouch::drag(&window, from, from + QPointF(0, c.header ? 250 : -250), 300,
                                       [&](bool) { lifted = true; });
        // Waits until the finger has lifted and the callback has run exactly once more.
        ASSERT_TRUE(bltest::waitUntil([&] { return lifted && calls == callsBefore + 1; }));
        // A slow answer lets the bounce finish first, so the content must rest with the room open.
        if (!c.endsAtOnce) {
            ASSERT_TRUE(atRest());
            EXPECT_DOUBLE_EQ(view->contentOffset().y(), refreshing) << "the room shows while refreshing";
        }
        component->endRefreshing();
        ASSERT_TRUE(atRest());
        // 8 s more of clock time lets any settle triggered by the shrinking inset finish before
        // the offset and insets are checked.
        time.advance(8s);
        EXPECT_DOUBLE_EQ(view->contentOffset().y(), edge);
        EXPECT_EQ(view->contentInset(), (platform::EdgeInsets{64, 0, 0, 0}));
    }
}
