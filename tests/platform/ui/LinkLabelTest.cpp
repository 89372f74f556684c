// The label with one tappable range: only a touch that begins and ends on
// the range taps it, the range shows its own colour and highlight, and the
// text is never read as markup.
#include "platform/ui/LinkLabel.h"
#include "platform/ui/View.h"

#include "support/ScreenGrab.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

using platform::LinkLabel;

namespace {

struct Link : ::testing::Test {
    QWidget host;
    LinkLabel* label = new LinkLabel(&host);
    Link()
    {
        host.resize(320, 40);
        label->setText(QStringLiteral("登录即代表你同意<b>服务和隐私协议</b>"));
        label->setLinkRange({8, 14});
        label->setTextAlignment(Qt::AlignHCenter);
        platform::setFrame(label, QRectF(0, 5, 320, 30));
        host.show();
    }
    void touch(QEvent::Type type, const QPointF& at)
    {
        QMouseEvent event(type, at, label->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(label, &event);
    }
    void tapAt(const QPointF& at)
    {
        touch(QEvent::MouseButtonPress, at);
        touch(QEvent::MouseButtonRelease, at);
    }
};

} // namespace

TEST_F(Link, OnlyATouchThatBeginsAndEndsOnTheRangeTapsIt)
{
    QSignalSpy taps(label, &LinkLabel::linkTapped);
    const QRectF link = label->linkRect();
    ASSERT_FALSE(link.isEmpty());
    EXPECT_EQ(label->linkText(), QStringLiteral("<b>服务和隐私协议</b>"));

    const struct {
        const char* name;
        QPointF press;
        QPointF release;
        int taps;
    } cases[] = {
        {"on the range", link.center(), link.center(), 1},
        {"on the plain part", QPointF(link.left() - 20, link.center().y()), QPointF(link.left() - 20, link.center().y()), 0},
        {"dragged off the range", link.center(), QPointF(link.left() - 20, link.center().y()), 0},
        {"dragged onto the range", QPointF(link.left() - 20, link.center().y()), link.center(), 0},
        {"beside the text", QPointF(2, link.center().y()), QPointF(2, link.center().y()), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        taps.clear();
        touch(QEvent::MouseButtonPress, c.press);
        touch(QEvent::MouseMove, c.release);
        touch(QEvent::MouseButtonRelease, c.release);
        EXPECT_EQ(taps.size(), c.taps);
        EXPECT_FALSE(label->isLinkHighlighted());
    }
}

TEST_F(Link, TheRangeIsHighlightedWhilePressed)
{
    label->setLinkColor(Qt::blue);
    label->setHighlightColor(QColor(255, 0, 0));
    const QPointF at = label->linkRect().center();
    touch(QEvent::MouseButtonPress, at);
    EXPECT_TRUE(label->isLinkHighlighted());
    const QImage pressed = label->grab().toImage();
    touch(QEvent::MouseButtonRelease, at);
    const QImage released = label->grab().toImage();
    const QPoint probe = label->linkRect().topLeft().toPoint() + QPoint(1, 1);
    EXPECT_EQ(pressed.pixelColor(probe * pressed.devicePixelRatio()), QColor(255, 0, 0));
    EXPECT_NE(released.pixelColor(probe * released.devicePixelRatio()), QColor(255, 0, 0));
}

TEST_F(Link, TheRangeStaysInsideTheText)
{
    label->setLinkRange({-3, 100});
    EXPECT_EQ(label->linkRange(), (platform::TextRange{0, int(label->text().size())}));
    label->setText(QStringLiteral("短"));
    EXPECT_EQ(label->linkRange(), (platform::TextRange{0, 1}));
    label->setLinkRange({});
    EXPECT_TRUE(label->linkRect().isEmpty());
    QSignalSpy taps(label, &LinkLabel::linkTapped);
    tapAt(QPointF(160, 18));
    EXPECT_EQ(taps.size(), 0);
}

TEST_F(Link, WrapsWhenAskedAndReportsItsHeight)
{
    label->setNumberOfLines(0);
    label->setText(QStringLiteral("一个很长的昵称：这是一条很长很长的评论，足够在窄的标签里折成好几行"));
    label->setLinkRange({0, 6});
    EXPECT_GT(label->heightForWidth(80), label->heightForWidth(1000));
    label->setNumberOfLines(1);
    EXPECT_EQ(label->heightForWidth(80), label->sizeHint().height());
}
