// The playback's progress bar: its texts, what it reports of a drag, and
// that the elapsed label stays put while the thumb moves.
#include "BLUI/Live/BLLiveProgressView.h"

#include "platform/ui/ConstraintLayout.h"

#include "support/WindowHarness.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

class ProgressListener : public BLLiveProgressViewDelegate {
public:
    void beginDrag() override { calls << QStringLiteral("begin"); }
    void endDragWithCurrent(qint64 current) override { calls << QStringLiteral("end %1").arg(current); }
    void valueChanged(double) override { calls << QStringLiteral("changed"); }
    QStringList calls;
};

class ProgressViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar = new BLLiveProgressView;
        bar->setDelegate(&listener);
        platform::addSubview(h.contentView(), bar);
        platform::Constraints::make(bar).left(10).right(-10).bottom(-80).height(15);
        h.settle();
    }

    QPoint sliderPoint(double fraction) const
    {
        BLLivePlayBackSlider* slider = bar->slider();
        const double side = BLLivePlayBackSlider::kThumbSide;
        return QPoint(int(side / 2 + fraction * (slider->width() - side)), slider->height() / 2);
    }

    // A finger down on the thumb at one place of the bar, moved to another
    // and still held.
    void holdThumbMovedTo(double from, double to)
    {
        QTest::mousePress(bar->slider(), Qt::LeftButton, {}, sliderPoint(from));
        QMouseEvent move(QEvent::MouseMove, sliderPoint(to), bar->slider()->mapToGlobal(sliderPoint(to)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(bar->slider(), &move);
    }

    bltest::WindowHarness h;
    ProgressListener listener;
    BLLiveProgressView* bar = nullptr;
};

TEST_F(ProgressViewTest, StartsAtZeroWithTheLabelsAtTheEndsAndTheSliderBetween)
{
    EXPECT_EQ(bar->currentLabel()->text(), "00:00:00");
    EXPECT_EQ(bar->durationLabel()->text(), "00:00:00");
    EXPECT_EQ(bar->slider()->value(), 0);
    EXPECT_EQ(bar->slider()->thumbImage().name(), "icon_bro_playback_slide_n");
    const QRectF current = platform::frame(bar->currentLabel());
    const QRectF duration = platform::frame(bar->durationLabel());
    const QRectF slider = platform::frame(bar->slider());
    EXPECT_EQ(current.left(), 0);
    EXPECT_EQ(duration.right(), platform::frame(bar).width());
    EXPECT_EQ(slider.left(), current.right() + 3);
    EXPECT_EQ(slider.right(), duration.left() - 3);
}

TEST_F(ProgressViewTest, TimesReadAsHoursMinutesAndSeconds)
{
    struct Case {
        qint64 seconds;
        const char* text;
    };
    for (const Case c : {Case{0, "00:00:00"}, Case{65, "00:01:05"}, Case{3599, "00:59:59"}, Case{3600, "01:00:00"},
                         Case{36000, "10:00:00"}}) {
        SCOPED_TRACE(c.seconds);
        bar->setupWithDuration(c.seconds);
        EXPECT_EQ(bar->durationLabel()->text(), c.text);
        bar->updateWithCurrent(c.seconds);
        EXPECT_EQ(bar->currentLabel()->text(), c.text);
        EXPECT_EQ(bar->slider()->value(), double(c.seconds));
    }
    bar->updateCurrentLabelText(59.9);
    EXPECT_EQ(bar->currentLabel()->text(), "00:00:59");
}

TEST_F(ProgressViewTest, AValueOf59Point9IsReportedAs59)
{
    bar->setupWithDuration(120);
    bar->slider()->setValue(59.9);
    QTest::mousePress(bar->slider(), Qt::LeftButton, {}, sliderPoint(59.9 / 120));
    bar->slider()->setValue(59.9);
    QTest::mouseRelease(bar->slider(), Qt::LeftButton, {}, sliderPoint(59.9 / 120));
    EXPECT_EQ(listener.calls, (QStringList{"begin", "end 59"}));
}

// A touch on the track, away from the thumb, takes the thumb there and
// reports as a drag would: the replay seeks to that place.
TEST_F(ProgressViewTest, ATapOnTheTrackTakesTheThumbThere)
{
    bar->setupWithDuration(100);
    bar->updateWithCurrent(10);
    QTest::mouseClick(bar->slider(), Qt::LeftButton, {}, sliderPoint(0.6));
    EXPECT_NEAR(bar->slider()->value(), 60, 1);
    ASSERT_EQ(listener.calls.size(), 2);
    EXPECT_EQ(listener.calls[0], "begin");
    EXPECT_TRUE(listener.calls[1].startsWith("end 59") || listener.calls[1].startsWith("end 60"))
        << listener.calls[1].toStdString();
}

TEST_F(ProgressViewTest, ADragMovesTheThumbButNotTheElapsedLabelAndALetGoOutsideStillReports)
{
    bar->setupWithDuration(100);
    bar->updateWithCurrent(10);
    holdThumbMovedTo(0.1, 0.75);
    EXPECT_NEAR(bar->slider()->value(), 75, 1);
    EXPECT_EQ(bar->currentLabel()->text(), "00:00:10");
    // Let go far below the bar, outside the slider.
    QTest::mouseRelease(bar->slider(), Qt::LeftButton, {}, QPoint(sliderPoint(0.75).x(), 200));
    ASSERT_EQ(listener.calls.size(), 2);
    EXPECT_EQ(listener.calls[0], "begin");
    EXPECT_TRUE(listener.calls[1].startsWith("end 7")) << listener.calls[1].toStdString();
    EXPECT_FALSE(listener.calls.contains("changed"));
}

// The player ticks on while a finger drags the thumb (a tick's guard may
// have lapsed with the seek before): the thumb stays under the finger and
// the drag ends where the finger let go.
TEST_F(ProgressViewTest, APlayerTickDuringADragLeavesTheThumbUnderTheFinger)
{
    bar->setupWithDuration(100);
    bar->updateWithCurrent(10);
    holdThumbMovedTo(0.1, 0.75);
    bar->updateWithCurrent(12);
    EXPECT_NEAR(bar->slider()->value(), 75, 1);
    EXPECT_EQ(bar->currentLabel()->text(), "00:00:12");
    QTest::mouseRelease(bar->slider(), Qt::LeftButton, {}, sliderPoint(0.75));
    ASSERT_EQ(listener.calls.size(), 2);
    EXPECT_TRUE(listener.calls[1].startsWith("end 7")) << listener.calls[1].toStdString();

    bar->updateWithCurrent(80);
    EXPECT_EQ(bar->slider()->value(), 80) << "once let go, the thumb follows the player again";
}

} // namespace
