/*
 * Checks the BL helpers for hex colours, button titles and layout, control action handlers and
 * enlarged touch areas, timer pausing, image making and resizing, and label factories. Each test
 * builds its own widget, image or timer, calls one helper or a short run of them, and reads the
 * outcome back through accessors or the returned value. Colour parsing is table-driven: HexColour
 * runs one body per HexCase row. The timer test advances ManualTime by hand to decide when fires
 * happen, and the image-file test sets the assets directory and screen through scoped helpers held
 * for a block.
 */
#include "BLCore/NSTimer+BL.h"
#include "BLCore/UIColor+BL.h"
#include "BLCore/UIImage+BL.h"
#include "BLUI/Common/UIButton+BL.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UIControl+EnlargeEdge.h"
#include "BLUI/Common/UILabel+BL.h"
#include "platform/Clock.h"
#include "platform/ManualTime.h"
#include "platform/Timer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include "support/ScreenGrab.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;

// One row of the hex table: the string to parse, the alpha passed in, and the colour the result
// must equal.
struct HexCase {
    const char* text;
    double alpha;
    QColor expected;
};

class HexColour : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexColour, ReadsSixHexDigitsAfterTheOptionalPrefixes)
{
    const HexCase& c = GetParam();
    const QColor colour = BLColor::colorWithHexString(QString::fromUtf8(c.text), c.alpha);
    // The failure message prints the input and the result as #AARRGGBB so a bad row is easy to
    // read.
    EXPECT_TRUE(BLColor::isEqualWithColor(colour, c.expected))
        << c.text << " gave " << colour.name(QColor::HexArgb).toStdString();
}

// Accepted forms: a leading '#' or '0x'/'0X', surrounding spaces, a trailing newline, and both
// prefixes together. Digits after the first six are ignored, so "FB5D51FFFF" reads as FB5D51. A
// non-hex first pair reads as 0 while the other pairs still parse, so "G0A0B0" gives 00A0B0. Only
// the first row passes alpha 0.5, which must come out in the colour's alpha.
INSTANTIATE_TEST_SUITE_P(BLColor, HexColour,
                         ::testing::Values(HexCase{"#2B2727", 0.5, QColor::fromRgbF(43 / 255.f, 39 / 255.f, 39 / 255.f, 0.5f)},
                                           HexCase{" 0x2b2727 ", 1.0, QColor(43, 39, 39)},
                                           HexCase{"FB5D51", 1.0, QColor(0xFB, 0x5D, 0x51)},
                                           HexCase{"#fb5d51", 1.0, QColor(0xFB, 0x5D, 0x51)},
                                           HexCase{"0XFB5D51", 1.0, QColor(0xFB, 0x5D, 0x51)},
                                           HexCase{"0X#FB5D51\n", 1.0, QColor(0xFB, 0x5D, 0x51)},
                                           HexCase{"FB5D51FFFF", 1.0, QColor(0xFB, 0x5D, 0x51)},
                                           HexCase{"G0A0B0", 1.0, QColor(0, 0xA0, 0xB0)}));

TEST(BLColor, DefaultAlphaIsOne)
{
    // With no alpha argument the colour is fully opaque.
    EXPECT_EQ(BLColor::colorWithHexString(QStringLiteral("EDEDED")).alphaF(), 1.0f);
    // Two default-constructed, invalid colours are expected not to compare equal.
    EXPECT_FALSE(BLColor::isEqualWithColor(QColor(), QColor()));
}

TEST(BLButton, EmptyHighlightedTitleLeavesTheHighlightedTitleAlone)
{
    platform::Button button;
    BLButton::setTitleNormalText(&button, QStringLiteral("关注"), QStringLiteral("按下"), QStringLiteral("已关注"));
    // Empty highlighted and selected titles leave those states as they were set before, and only
    // the normal title changes.
    BLButton::setTitleNormalText(&button, QStringLiteral("关注2"), QString(), QString());
    EXPECT_EQ(button.title(platform::Button::Normal), QStringLiteral("关注2"));
    EXPECT_EQ(button.title(platform::Button::Highlighted), QStringLiteral("按下"));
    EXPECT_EQ(button.title(platform::Button::Selected), QStringLiteral("已关注"));
    // A single empty argument removes the normal title, so title() has no value rather than an
    // empty string.
    BLButton::setTitleNormalText(&button, QString());
    EXPECT_FALSE(button.title(platform::Button::Normal).has_value());
}

TEST(BLButton, ClearContentsRemovesTitlesAndImagesButNotBackgrounds)
{
    platform::Button button;
    BLButton::setTitleNormalText(&button, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
    BLButton::setImageNormalNameHighlightedName(&button, QStringLiteral("tb_all_return_n"), QStringLiteral("tb_all_return_p"));
    BLButton::setBackgroundImageNormalName(&button, QStringLiteral("tb_all_return_n"));
    // Titles and images go in all three states, while the background image set above stays.
    BLButton::clearContents(&button);
    for (auto state : {platform::Button::Normal, platform::Button::Highlighted, platform::Button::Selected}) {
        EXPECT_FALSE(button.title(state).has_value());
        EXPECT_FALSE(button.image(state).has_value());
    }
    EXPECT_EQ(button.backgroundImageName(platform::Button::Normal), QStringLiteral("tb_all_return_n"));
}

TEST(BLButton, ImageLeftOfTitleWithGapEightMovesEachFourPoints)
{
    platform::Button button;
    // The button needs a size before image and title rects are laid out.
    button.resize(160, 44);
    BLButton::setImageNormalName(&button, QStringLiteral("icon_find_live_01n"));
    BLButton::setTitleNormalText(&button, QStringLiteral("直播"));
    // Positions before any layout style, used as the reference.
    const QRectF image = button.imageRect();
    const QRectF title = button.titleRect();
    // Style 1 with gap 8 splits the gap between the two parts: the image moves 4 points left and
    // the title 4 points right.
    BLButton::layoutButtonWithImageStyle(&button, 1, 8);
    EXPECT_DOUBLE_EQ(button.imageRect().x(), image.x() - 4);
    EXPECT_DOUBLE_EQ(button.titleRect().x(), title.x() + 4);
    // An unrecognised style, 9, puts the image back where it started and undoes the style-1 shift.
    BLButton::layoutButtonWithImageStyle(&button, 9, 8);
    EXPECT_EQ(button.imageRect(), image);
}

TEST(BLButton, ImageAboveTitleCentresBothOnTheButton)
{
    platform::Button button;
    button.resize(100, 100);
    BLButton::setImageNormalName(&button, QStringLiteral("tb_all_return_n"));
    BLButton::setTitleNormalText(&button, QStringLiteral("返回"));
    // Style 0 with gap 6 stacks the image over the title, and on a 100-point button both centres
    // sit at x 50.
    BLButton::layoutButtonWithImageStyle(&button, 0, 6);
    EXPECT_NEAR(button.imageRect().center().x(), 50, 0.01);
    EXPECT_NEAR(button.titleRect().center().x(), 50, 0.01);
    // The image must end above the title's top, with 0.01 allowed for rounding.
    EXPECT_LT(button.imageRect().bottom(), button.titleRect().top() + 0.01);
}

TEST(BLControl, SecondHandlerReplacesTheFirst)
{
    platform::Button button;
    int first = 0;
    int second = 0;
    // Registered first and then replaced, so it must never run.
    BLControl::addActionHandler(&button, [&](platform::Control*) { ++first; });
    BLControl::addActionHandler(&button, [&](platform::Control* control) {
        EXPECT_EQ(control, &button);
        ++second;
    });
    // One click runs only the handler registered last, and that handler receives the clicked
    // control.
    button.click();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(BLControl, EnlargedButtonAnswersATouchOutsideItsLeftEdgeUnlessHidden)
{
    platform::Window window;
    window.makeKeyAndVisible();
    auto* button = new platform::Button;
    // The button sits in the content view so that a click there reaches it through hit-testing.
    platform::addSubview(window.contentView(), button);
    platform::setFrame(button, QRectF(100, 100, 20, 20));
    // A margin of 10 on every side grows the 20-point square to 40 points, starting at -10 in its
    // own coordinates.
    BLControl::setEnlargeEdge(button, 10);
    EXPECT_EQ(BLControl::enlargedRect(button), QRectF(-10, -10, 40, 40));
    int taps = 0;
    BLControl::addActionHandler(button, [&](platform::Control*) { ++taps; });
    // (92, 110) is 8 points left of the button's left edge at x 100, inside the 10-point margin,
    // so the click counts.
    QTest::mouseClick(window.contentView(), Qt::LeftButton, {}, QPoint(92, 110));
    EXPECT_EQ(taps, 1);
    // Once hidden, the enlarged area no longer catches the touch, and hit-testing falls through to
    // the content view.
    button->hide();
    QTest::mouseClick(window.contentView(), Qt::LeftButton, {}, QPoint(92, 110));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(platform::hitTest(&window, QPointF(92, 110)), window.contentView());
}

TEST(BLControl, ZeroMarginsLeaveTheControlAsItWas)
{
    platform::Button button;
    button.resize(20, 20);
    // With all four margins zero, the enlarged rect is just the button's own bounds.
    BLControl::setEnlargeEdgeWithTop(&button, 0, 0, 0, 0);
    EXPECT_EQ(BLControl::enlargedRect(&button), QRectF(0, 0, 20, 20));
}

TEST(BLTimer, PauseThenResumeAfterThreeSecondsFiresThreeSecondsLater)
{
    platform::ManualTime time;
    int fired = 0;
    // A repeating timer with a 1-second interval, and fired counts its callbacks.
    auto timer = platform::Timer::scheduledTimer(1.0, true, [&](platform::Timer&) { ++fired; });
    BLTimer::pauseTimer(timer.get());
    time.advance(10s);
    EXPECT_EQ(fired, 0);
    // Resuming after 3 seconds: no fire at 2999 ms, and one fire when the 3000th millisecond
    // passes.
    BLTimer::resumeTimerAfterTimeInterval(timer.get(), 3);
    time.advance(2999ms);
    EXPECT_EQ(fired, 0);
    time.advance(1ms);
    EXPECT_EQ(fired, 1);
    // A plain resume makes the next fire due now, so advancing by zero runs it.
    BLTimer::resumeTimer(timer.get());
    time.advance(0ms);
    EXPECT_EQ(fired, 2);

    // After stop the timer is invalid, and resume, pause and resume-after must not revive it: five
    // more seconds pass without a fire.
    BLTimer::stopTimer(timer.get());
    EXPECT_FALSE(timer->isValid());
    BLTimer::resumeTimer(timer.get());
    BLTimer::pauseTimer(timer.get());
    BLTimer::resumeTimerAfterTimeInterval(timer.get(), 1);
    time.advance(5s);
    EXPECT_EQ(fired, 2);
    // Stopping a null timer is expected to return without effect.
    BLTimer::stopTimer(nullptr);
}

TEST(BLImage, ColourImageHasTheSizeAndColour)
{
    // The pixel size equals the requested size, and every pixel has the colour.
    const QImage image = BLImage::imageWithColor(QColor(0xE5, 0xE5, 0xE5), QSizeF(375, 44));
    EXPECT_EQ(image.size(), QSize(375, 44));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(0xE5, 0xE5, 0xE5));
}

TEST(BLImage, ContentModesFitOrFillAndOthersThrow)
{
    QImage source(200, 100, QImage::Format_ARGB32);
    source.fill(Qt::red);
    // Mode 1 fits: the 200x100 source scaled by min(100/200, 100/100) = 0.5 becomes 100x50.
    EXPECT_EQ(BLImage::resizedImageWithContentMode(source, 1, QSizeF(100, 100), BLImage::InterpolationQuality::High).size(),
              QSize(100, 50));
    // Mode 2 fills: the scale is max(0.5, 1) = 1, so the source keeps 200x100 and covers the
    // 100x100 box.
    EXPECT_EQ(BLImage::resizedImageWithContentMode(source, 2, QSizeF(100, 100), BLImage::InterpolationQuality::High).size(),
              QSize(200, 100));
    // Any other mode throws std::invalid_argument naming the mode, and FAIL catches the case where
    // nothing is thrown.
    try {
        BLImage::resizedImageWithContentMode(source, 7, QSizeF(10, 10), BLImage::InterpolationQuality::High);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Unsupported content mode: 7");
    }
}

TEST(BLImage, ResizedImageKeepsItsScale)
{
    QImage source(40, 40, QImage::Format_ARGB32);
    source.setDevicePixelRatio(2);
    // The target is in points, so 10x5 at device pixel ratio 2 gives a 20x10-pixel image with the
    // ratio kept.
    const QImage resized = BLImage::resizedImage(source, QSizeF(10, 5), BLImage::InterpolationQuality::Medium);
    EXPECT_EQ(resized.size(), QSize(20, 10));
    EXPECT_EQ(resized.devicePixelRatio(), 2);
}

TEST(BLImage, ResolutionIndependentFileFollowsTheScreenScale)
{
    QTemporaryDir assets;
    QImage two(4, 4, QImage::Format_ARGB32);
    two.fill(Qt::blue);
    // Only an @2x file is written, so every lookup below must use it or find nothing.
    ASSERT_TRUE(two.save(assets.filePath(QStringLiteral("live@2x.png"))));
    const bltest::ScopedEnv assetsDir("BL_ASSETS_DIR", assets.path().toUtf8());
    {
        bltest::ScopedScreen screen(QStringLiteral("375x667@2"));
        // On a scale-2 screen the @2x file is found with its 4x4 pixels.
        EXPECT_EQ(BLImage::imageWithContentsOfResolutionIndependentFile(QStringLiteral("live")).size(), QSize(4, 4));
    }
    {
        bltest::ScopedScreen screen(QStringLiteral("414x736@3"));
        // On a scale-3 screen, with no @3x file, an image is still returned.
        EXPECT_FALSE(BLImage::imageWithContentsOfResolutionIndependentFile(QStringLiteral("live")).isNull());
    }
    // A name with no file gives a null image.
    EXPECT_TRUE(BLImage::imageWithContentsOfResolutionIndependentFile(QStringLiteral("dead")).isNull());
}

TEST(BLLabel, FactoriesSetTextFontAndColour)
{
    // The text is stored as given, markup included, and the test owns the returned label.
    std::unique_ptr<platform::Label> label(BLLabel::labelWithText(QStringLiteral("<i>名字</i>"), 14, Qt::red));
    EXPECT_EQ(label->text(), QStringLiteral("<i>名字</i>"));
    EXPECT_EQ(label->font().pixelSize(), 14);
    EXPECT_EQ(label->textColor(), QColor(Qt::red));
    std::unique_ptr<platform::Label> plain(BLLabel::labelWithText(QStringLiteral("x")));
    // Without a size or colour the factory uses 16 pixels and black.
    EXPECT_EQ(plain->font().pixelSize(), 16);
    EXPECT_EQ(plain->textColor(), QColor(0, 0, 0));
}
