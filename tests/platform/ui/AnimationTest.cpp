/*
 * Exercises animate against views under a manually advanced clock. The fixture builds a 300 by 300
 * parent with a 100 by 100 child at the origin. Each test changes frame, alpha or constraints
 * inside an animation block. It then checks the reported target value at once and the shown
 * geometry as time moves on. Cases cover linear progress, a start delay, one animation taking over
 * from another, zero duration, layout-driven changes and finishing an animation by its id.
 */
#include "platform/ManualTime.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::AnimationCurve;

namespace {

struct AnimationFixture : ::testing::Test {
    platform::ManualTime time;
    platform::View parent;
    platform::View* view = nullptr;
    AnimationFixture()
    {
        platform::setFrame(&parent, QRectF(0, 0, 300, 300));
        view = new platform::View;
        platform::addSubview(&parent, view);
        platform::setFrame(view, QRectF(0, 0, 100, 100));
    }
};

} // namespace

TEST_F(AnimationFixture, FrameMovesOverTheDurationAndReportsItsTargetAtOnce)
{
    bool finished = false;
    platform::animate(0.3, 0, AnimationCurve::Linear, [&] { platform::setFrame(view, QRectF(100, 0, 100, 100)); },
                      [&](bool done) { finished = done; });
    // frame() reports the target at once while geometry() still shows the start, so the two
    // disagree until the animation ends.
    EXPECT_EQ(platform::frame(view), QRectF(100, 0, 100, 100));
    EXPECT_EQ(view->geometry().x(), 0);
    time.advance(160ms); // frames are drawn every 16 ms
    // Linear over 0.3 s, 160 ms is about 0.53 of the way, so x is roughly 0.53 × 100 = 53; the
    // tolerance of 1 absorbs frame stepping.
    EXPECT_NEAR(view->geometry().x(), 53, 1);
    EXPECT_FALSE(finished);
    time.advance(140ms);
    EXPECT_EQ(view->geometry().x(), 100);
    EXPECT_TRUE(finished);
}

TEST_F(AnimationFixture, AlphaFadesAndDelayHoldsTheStart)
{
    platform::animate(0.2, 0.1, AnimationCurve::Linear, [&] { platform::setAlpha(view, 0); });
    EXPECT_DOUBLE_EQ(platform::alpha(view), 0);
    // The 0.1 s delay plus the 0.2 s duration end at 300 ms, so at 100 ms it still runs and at 300
    // ms it has stopped.
    time.advance(100ms);
    EXPECT_TRUE(platform::hasRunningAnimation(view));
    time.advance(200ms);
    EXPECT_FALSE(platform::hasRunningAnimation(view));
    EXPECT_DOUBLE_EQ(platform::alpha(view), 0);
}

TEST_F(AnimationFixture, NewChangeTakesOverFromTheRunningOneAndBothComplete)
{
    int completions = 0;
    platform::animate(1.0, [&] { platform::setFrame(view, QRectF(200, 0, 100, 100)); }, [&](bool) { ++completions; });
    time.advance(500ms);
    // The new animation starts from the view's position halfway through the first. After its 200
    // ms the view rests at the new target, and the first animation's remaining time moves nothing.
    // Both completion handlers still run.
    platform::animate(0.2, [&] { platform::setFrame(view, QRectF(0, 200, 100, 100)); }, [&](bool) { ++completions; });
    time.advance(200ms);
    EXPECT_EQ(view->geometry().topLeft(), QPoint(0, 200));
    time.advance(500ms);
    EXPECT_EQ(view->geometry().topLeft(), QPoint(0, 200));
    EXPECT_EQ(completions, 2);
}

TEST_F(AnimationFixture, ZeroDurationAppliesAtOnceAndCompletesAtTheNextTurn)
{
    bool finished = false;
    platform::animate(0, [&] { platform::setFrame(view, QRectF(10, 10, 10, 10)); }, [&](bool) { finished = true; });
    EXPECT_EQ(view->geometry(), QRect(10, 10, 10, 10));
    EXPECT_FALSE(finished);
    // Completion is not called inside animate, so a zero advance is needed to let it run.
    time.advance(0ms);
    EXPECT_TRUE(finished);
}

TEST_F(AnimationFixture, ConstraintChangesAnimateThroughLayoutIfNeeded)
{
    platform::Constraints::make(view).left(0).top(0).size(100, 100);
    platform::layoutIfNeeded(&parent);
    platform::Constraints::make(view).left(200);
    platform::animate(0.4, 0, AnimationCurve::Linear, [&] { platform::layoutIfNeeded(&parent); });
    // 208 of 400 ms linear is 0.52 of the 200-point move, giving x = 104.
    time.advance(208ms);
    EXPECT_EQ(view->geometry().x(), 104);
    // A layout pass meanwhile asks for the same target and leaves it running.
    platform::layoutIfNeeded(&parent);
    EXPECT_EQ(view->geometry().x(), 104);
    time.advance(192ms);
    EXPECT_EQ(view->geometry().x(), 200);
}

TEST_F(AnimationFixture, FinishAnimationJumpsToTheEnd)
{
    bool finished = false;
    const auto id = platform::animate(5.0, [&] { platform::setFrame(view, QRectF(50, 50, 10, 10)); },
                                      [&](bool done) { finished = done; });
    // Finishing by id applies the end state and runs the completion with true before returning.
    platform::finishAnimation(id);
    EXPECT_TRUE(finished);
    EXPECT_EQ(view->geometry(), QRect(50, 50, 10, 10));
    EXPECT_FALSE(platform::isAnimationRunning(id));
}
