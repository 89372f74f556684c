// The blur view samples what lies behind it, blurs it, leaves out what is
// in front, follows changes behind, and settles instead of feeding on its
// own repaints.
#include "platform/ui/View.h"
#include "platform/ui/VisualEffectView.h"

#include "support/TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

using platform::VisualEffectView;

namespace {

// A window with a red left half and a blue right half, a blur view across
// the seam, and a green view in front of the blur view's right end.
struct Scene : ::testing::Test {
    platform::View window;
    platform::View* red = new platform::View(&window);
    platform::View* blue = new platform::View(&window);
    VisualEffectView* blur = new VisualEffectView(VisualEffectView::BlurStyle::Light, &window);
    platform::View* green = new platform::View(&window);

    Scene()
    {
        window.setBackgroundColor(Qt::white);
        window.setGeometry(0, 0, 200, 100);
        red->setBackgroundColor(Qt::red);
        red->setGeometry(0, 0, 100, 100);
        blue->setBackgroundColor(Qt::blue);
        blue->setGeometry(100, 0, 100, 100);
        blur->setGeometry(20, 20, 160, 60);
        green->setBackgroundColor(Qt::green);
        green->setGeometry(170, 20, 10, 60);
        window.show();
    }

    bool settled()
    {
        return bltest::waitUntil([&] {
            const int before = blur->backdropCount();
            bltest::processEvents();
            QTest::qWait(40);
            return before > 0 && blur->backdropCount() == before;
        });
    }

    // The backdrop's colour at a point of the blur view.
    QColor at(int x, int y) const { return blur->backdrop().pixelColor(x, y); }
};

} // namespace

TEST_F(Scene, TheBackdropIsABlurOfWhatLiesBehind)
{
    ASSERT_TRUE(settled());
    ASSERT_EQ(blur->backdrop().size(), QSize(160, 60));
    // Far from the seam the colours stay; across it they run together.
    EXPECT_GT(at(5, 30).red(), 200);
    EXPECT_LT(at(5, 30).blue(), 60);
    EXPECT_GT(at(150, 30).blue(), 200);
    const QColor seam = at(80, 30);
    EXPECT_GT(seam.red(), 60);
    EXPECT_GT(seam.blue(), 60);
    // The green view is in front of the blur view, so it is not in the copy.
    EXPECT_LT(at(155, 30).green(), 40);
}

TEST_F(Scene, AChangeBehindIsPickedUpAndTheViewSettles)
{
    ASSERT_TRUE(settled());
    const int before = blur->backdropCount();
    red->setBackgroundColor(Qt::yellow);
    ASSERT_TRUE(bltest::waitUntil([&] { return at(5, 30).green() > 200; }));
    ASSERT_TRUE(settled());
    EXPECT_LE(blur->backdropCount(), before + 2) << "its own repaints must not start new copies";

    // A change in front changes nothing.
    const int settledCount = blur->backdropCount();
    green->setBackgroundColor(Qt::cyan);
    bltest::processEvents();
    QTest::qWait(60);
    EXPECT_EQ(blur->backdropCount(), settledCount);
}

TEST_F(Scene, MovingCarriesTheCopyAlong)
{
    ASSERT_TRUE(settled());
    blur->move(0, 20); // now mostly over red
    ASSERT_TRUE(bltest::waitUntil([&] { return at(60, 30).red() > 200 && at(60, 30).blue() < 60; }));
}

// A repaint behind is looked at again only where it happened, and a part
// taken that way leaves the copy exactly as a full look would make it.
TEST_F(Scene, ARepaintBehindIsLookedAtOnlyWhereItHappened)
{
    ASSERT_TRUE(settled());
    const int settledCount = blur->backdropCount();
    const qint64 looked = blur->pixelsLookedAt();
    // The same picture again, across the blur view's corner: 20 by 20
    // points of it lie under the view.
    red->update(QRect(10, 10, 30, 30));
    ASSERT_TRUE(bltest::waitUntil([&] { return blur->pixelsLookedAt() > looked; }));
    EXPECT_LE(blur->pixelsLookedAt() - looked, 20 * 20);
    EXPECT_EQ(blur->backdropCount(), settledCount);

    red->setBackgroundColor(Qt::yellow);
    ASSERT_TRUE(bltest::waitUntil([&] { return at(5, 30).green() > 200; }));
    ASSERT_TRUE(settled());
    const int patchedCount = blur->backdropCount();
    const QImage patched = blur->backdrop();
    blur->refreshBackdrop(); // a full look
    EXPECT_EQ(blur->backdropCount(), patchedCount);
    EXPECT_EQ(blur->backdrop(), patched);
}

TEST_F(Scene, ANewSizeTakesAWholeNewCopy)
{
    ASSERT_TRUE(settled());
    const int before = blur->backdropCount();
    blur->resize(100, 40);
    ASSERT_TRUE(bltest::waitUntil([&] { return blur->backdrop().size() == QSize(100, 40); }));
    EXPECT_GT(blur->backdropCount(), before);
}

// A view behind that is hidden or shown under the blur view, where nothing
// repaints for it (the blur view covers the whole spot), still changes the
// copy.
TEST_F(Scene, AViewBehindThatGoesOrComesIsPickedUp)
{
    auto* spot = new platform::View(&window);
    spot->setBackgroundColor(Qt::magenta);
    spot->setGeometry(40, 30, 40, 40);
    spot->stackUnder(blur);
    spot->show();
    ASSERT_TRUE(bltest::waitUntil([&] { return at(40, 30).blue() > 200 && at(40, 30).red() > 200; }));
    ASSERT_TRUE(settled());
    spot->hide();
    EXPECT_TRUE(bltest::waitUntil([&] { return at(40, 30).blue() < 60; }, std::chrono::seconds(2))) << "the red behind the spot, not the spot";
    spot->show();
    EXPECT_TRUE(bltest::waitUntil([&] { return at(40, 30).blue() > 200; }, std::chrono::seconds(2))) << "and back";
}
