// The label with one tappable range: only a touch that begins and ends on
// the range taps it, the range shows its own colour and highlight, and the
// text is never read as markup.
#include "platform/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/LinkLabel.h"
#include "platform/ui/TextShadow.h"
#include "platform/ui/View.h"

#include "support/ScreenGrab.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

using platform::LinkLabel;

namespace {

// Each test starts from a label whose text contains literal markup. The range {8, 14} starts after
// the eight leading characters and covers <b>, the seven characters inside it and </b>: 3 + 7 + 4
// = 14. linkText() returns exactly that span.
struct Link : ::testing::Test {
    QWidget host;
    LinkLabel* label = new LinkLabel(&host);
    Link()
    {
        host.resize(320, 40);
        label->setText(QStringLiteral("登录即代表你同意<b>服务和隐私协议</b>"));
        label->setLinkRange({8, 14});
        // Centred in the 320-point frame, the text leaves the left edge bare, which the "beside
        // the text" case relies on.
        label->setTextAlignment(Qt::AlignHCenter);
        platform::setFrame(label, QRectF(0, 5, 320, 30));
        host.show();
    }
    void touch(QEvent::Type type, const QPointF& at)
    {
        // Press and move events carry the left button as held, while a release carries no held
        // button, as a real release does. Each event is sent straight to the label and handled
        // synchronously.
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
    // Each case presses, moves to the release point and releases there, so a drag ends where a
    // real touch would. The highlight must be off after every case, whether it tapped or not.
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
    // The probe is one point inside the link's top-left corner. It is scaled by devicePixelRatio
    // because grab() images are in device pixels.
    const QPoint probe = label->linkRect().topLeft().toPoint() + QPoint(1, 1);
    EXPECT_EQ(pressed.pixelColor(probe * pressed.devicePixelRatio()), QColor(255, 0, 0));
    EXPECT_NE(released.pixelColor(probe * released.devicePixelRatio()), QColor(255, 0, 0));
}

TEST_F(Link, TheRangeStaysInsideTheText)
{
    // Ranges are clamped to the text: a negative start becomes 0 and the length is cut at the
    // text's end. Shortening the text to one character shrinks the range to {0, 1}.
    label->setLinkRange({-3, 100});
    EXPECT_EQ(label->linkRange(), (platform::TextRange{0, int(label->text().size())}));
    label->setText(QStringLiteral("短"));
    EXPECT_EQ(label->linkRange(), (platform::TextRange{0, 1}));
    // An empty range has no rectangle, so a tap at the label's centre taps nothing.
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
    // With no line limit, the text wraps at 80 points and needs more height than at 1000.
    EXPECT_GT(label->heightForWidth(80), label->heightForWidth(1000));
    label->setNumberOfLines(1);
    EXPECT_EQ(label->heightForWidth(80), label->sizeHint().height());
}

namespace {

// Where a label's ink lies, weighted by how strongly each pixel is
// covered: the centre and the extent of the covered rows.
struct Ink {
    // The sum of all amounts. Zero means the picture has no ink, and centre then stays (0, 0).
    double weight = 0;
    QPointF centre;
    // Rows of the first and last inked pixels; -1 while none has been seen.
    int top = -1;
    int bottom = -1;
    // The largest single amount, 255 for a fully dark pixel on white.
    int strongest = 0;
};

Ink inkOf(const QImage& picture, bool darkOnLight)
{
    Ink ink;
    double sx = 0;
    double sy = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int lightness = picture.pixelColor(x, y).lightness();
            // Ink is darkness on a light picture. Lightness 0 gives 255, and a half-black pixel
            // over white gives about 128. White gives 0 and is skipped.
            const int amount = darkOnLight ? 255 - lightness : lightness;
            if (amount < 1)
                continue;
            ink.weight += amount;
            sx += amount * x;
            sy += amount * y;
            ink.strongest = std::max(ink.strongest, amount);
            // Rows are scanned top down, so the first inked row sets top and each later inked row
            // moves bottom.
            if (ink.top < 0)
                ink.top = y;
            ink.bottom = y;
        }
    }
    if (ink.weight > 0)
        ink.centre = QPointF(sx / ink.weight, sy / ink.weight);
    return ink;
}

// Drawn in a clear colour on white a text shows only its shadow: against
// a sharp, solid shadow of the same glyphs in place, the comment's shadow is
// one point lower, half black at most, and blurred past their rows.
template <class TextLabel>
void checkShadow()
{
    QWidget host;
    host.resize(320, 60);
    platform::setBackgroundColor(&host, Qt::white);
    auto* label = new TextLabel(&host);
    label->setFont(platform::systemFont(16));
    label->setTextColor(Qt::white);
    label->setText(QStringLiteral("主播好：今晚聊什么 ABC"));
    platform::setFrame(label, QRectF(10, 10, 300, 40));
    host.show();
    // White text on a white host leaves no ink.
    EXPECT_EQ(inkOf(host.grab().toImage(), true).weight, 0) << "no shadow unless asked for";

    label->setTextColor(Qt::transparent);
    // A solid black shadow with no offset and no blur, drawn under transparent text, traces the
    // glyphs exactly. It is the reference the real shadow is measured against.
    label->setShadow(platform::TextShadow(Qt::black, QPointF(0, 0), 0));
    const Ink glyphs = inkOf(host.grab().toImage(), true);
    label->setShadow(platform::TextShadow(QColor(0, 0, 0, 128), QPointF(0, 1), 2));
    const Ink shadow = inkOf(host.grab().toImage(), true);

    ASSERT_GT(glyphs.weight, 0);
    ASSERT_GT(shadow.weight, 0);
    EXPECT_NEAR(shadow.centre.x(), glyphs.centre.x(), 0.3);
    EXPECT_NEAR(shadow.centre.y() - glyphs.centre.y(), 1.0, 0.3) << "one point down";
    EXPECT_EQ(glyphs.strongest, 255);
    // The shadow colour has alpha 128, so no pixel may be darker than half black; the extra 4
    // allows for rounding.
    EXPECT_LE(shadow.strongest, 128 + 4) << "black at half opacity at most";
    EXPECT_GT(shadow.strongest, 40);
    // A blur of 2 spreads ink at least a row above the glyphs' top, even though the shadow is
    // shifted one point down.
    EXPECT_LT(shadow.top, glyphs.top + 1) << "blurred above the glyphs' top row despite the offset";
    EXPECT_GT(shadow.bottom, glyphs.bottom + 1) << "and below their bottom one";
}

} // namespace

TEST(TextShadow, ALinkLabelCastsAHalfBlackShadowOnePointDownBlurredByTwo)
{
    checkShadow<LinkLabel>();
}

TEST(TextShadow, APlainLabelCastsTheSameShadow)
{
    checkShadow<platform::Label>();
}
