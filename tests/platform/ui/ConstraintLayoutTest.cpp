/*
 * Tests the constraint builder and layout pass. Constraints recorded on a child through
 * Constraints::make turn into a frame only when layoutIfNeeded runs on the parent, or when a shown
 * parent is resized and events are processed. Cases cover edges pinned to the superview, chains
 * between siblings, sizes taken from size hints, replacing and remaking constraints, multipliers,
 * and the fitting size a container derives from its children. One case checks how fractional
 * frames map to whole-pixel geometry.
 */
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using platform::Constraints;
using platform::frame;

namespace {

// A 300 by 200 parent for most tests; add creates a child view and attaches it as a subview.
struct Parent {
    platform::View view;
    Parent() { platform::setFrame(&view, QRectF(0, 0, 300, 200)); }
    platform::View* add()
    {
        auto* child = new platform::View;
        platform::addSubview(&view, child);
        return child;
    }
};

} // namespace

TEST(Constraints, EdgesPinnedToTheSuperviewFollowItsSize)
{
    Parent parent;
    auto* bar = parent.add();
    Constraints::make(bar).left().top().right().height(64);
    platform::layoutIfNeeded(&parent.view);
    // Left, top and right pinned with no offset span the full 300 width at height 64.
    EXPECT_EQ(frame(bar), QRectF(0, 0, 300, 64));

    platform::setFrame(&parent.view, QRectF(0, 0, 414, 736));
    platform::layoutIfNeeded(&parent.view);
    EXPECT_EQ(frame(bar), QRectF(0, 0, 414, 64));
}

TEST(Constraints, SiblingsChainFromEitherEdge)
{
    Parent parent;
    auto* a = parent.add();
    auto* b = parent.add();
    auto* c = parent.add();
    auto* d = parent.add();
    Constraints::make(a).left(16).centerY(10).size(44, 44);
    Constraints::make(b).left(platform::rightOf(a), 16).centerY(10).size(30, 20);
    Constraints::make(c).right(-16).centerY(10).size(44, 44);
    Constraints::make(d).right(platform::leftOf(c), -16).centerY(10).size(30, 20);
    platform::layoutIfNeeded(&parent.view);
    // centerY(10) puts centres 10 below the parent's middle at 110, so a 44-high view starts at
    // 110 − 22 = 88 and b's 20-high view at 100.
    EXPECT_EQ(frame(a), QRectF(16, 88, 44, 44));
    // b starts 16 after a's right edge: 16 + 44 + 16 = 76.
    EXPECT_EQ(frame(b), QRectF(76, 100, 30, 20));
    EXPECT_EQ(frame(c), QRectF(240, 88, 44, 44));
    // Right offsets are negative. c ends at 300 − 16 = 284, so it starts at 240. d ends 16 before
    // c at 224, so it starts at 194.
    EXPECT_EQ(frame(d), QRectF(194, 100, 30, 20));
}

TEST(Constraints, MissingSizeComesFromTheViewsOwnSizeHint)
{
    Parent parent;
    auto* label = new platform::Label(QStringLiteral("标题"));
    platform::addSubview(&parent.view, label);
    Constraints::make(label).centerX().centerY(10);
    platform::layoutIfNeeded(&parent.view);
    const QSize hint = label->sizeHint();
    ASSERT_GT(hint.width(), 0);
    EXPECT_DOUBLE_EQ(frame(label).center().x(), 150);
    EXPECT_DOUBLE_EQ(frame(label).width(), hint.width());

    label->setText(QStringLiteral("一个长得多的标题"));
    platform::layoutIfNeeded(&parent.view);
    EXPECT_DOUBLE_EQ(frame(label).width(), label->sizeHint().width());
    // The bound is looser here because centring the new width can leave the centre half a point
    // off.
    EXPECT_NEAR(frame(label).center().x(), 150, 0.5);
}

TEST(Constraints, SettingAnAttributeAgainReplacesItAndRemakeStartsAfresh)
{
    Parent parent;
    auto* view = parent.add();
    Constraints::make(view).left(10).top(10).size(50, 50);
    // A second make that sets only left replaces left and keeps the earlier top and size.
    Constraints::make(view).left(20);
    platform::layoutIfNeeded(&parent.view);
    EXPECT_EQ(frame(view), QRectF(20, 10, 50, 50));

    Constraints::remake(view).right(0).bottom(0).size(10, 10);
    platform::layoutIfNeeded(&parent.view);
    // remake drops every earlier constraint; bottom-right pinned at 0 with size 10 gives 300 − 10
    // and 200 − 10.
    EXPECT_EQ(frame(view), QRectF(290, 190, 10, 10));
}

TEST(Constraints, MultiplierScalesAnotherViewsSize)
{
    Parent parent;
    auto* third = parent.add();
    Constraints::make(third).centerX().bottom().width(platform::widthOf(&parent.view), 1.0 / 3).height(40);
    platform::layoutIfNeeded(&parent.view);
    // The width is a third of 300, so 100, centred at x 100 and bottom-aligned at 200 − 40.
    EXPECT_EQ(frame(third), QRectF(100, 160, 100, 40));
}

TEST(Constraints, FittingSizeFollowsConstraintsToTheFarEdges)
{
    platform::View box;
    auto* top = new platform::View;
    platform::addSubview(&box, top);
    auto* label = new platform::Label(QStringLiteral("加载中..."));
    platform::addSubview(&box, label);
    Constraints::make(top).top(10).centerX().size(20, 20);
    Constraints::make(label).left(10).right(-10).top(platform::bottomOf(top), 5).bottom(-10);
    const QSize hint = label->sizeHint();
    // The box has no frame, so its size hint comes from the chains. The width is the label's hint
    // plus 10 on each side. The height is top inset 10, top view 20, gap 5, label height and
    // bottom inset 10.
    EXPECT_EQ(box.sizeHint(), QSize(hint.width() + 20, 10 + 20 + 5 + hint.height() + 10));
}

TEST(Constraints, RelayoutOnResizeWhileShown)
{
    Parent parent;
    auto* view = parent.add();
    Constraints::make(view).edges({5, 5, 5, 5});
    parent.view.show();
    // Layout of a shown view runs from the event loop, so pending events must be processed before
    // checking geometry.
    bltest::processEvents();
    EXPECT_EQ(view->geometry(), QRect(5, 5, 290, 190));
    parent.view.resize(100, 100);
    bltest::processEvents();
    EXPECT_EQ(view->geometry(), QRect(5, 5, 90, 90));
}

TEST(Constraints, HairlinesKeepOnePixel)
{
    Parent parent;
    auto* line = parent.add();
    Constraints::make(line).left().right().bottom().height(0.5);
    platform::layoutIfNeeded(&parent.view);
    EXPECT_EQ(frame(line), QRectF(0, 199.5, 300, 0.5));
    // The frame keeps 199.5 and 0.5, but widget geometry rounds the origin down and keeps at least
    // one pixel of height.
    EXPECT_EQ(line->geometry(), QRect(0, 199, 300, 1));
}
