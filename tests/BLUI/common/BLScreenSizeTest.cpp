#include "BLUI/Common/BLColorImage.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLScreenSize.h"

#include <gtest/gtest.h>

#include <cmath>

struct ScreenSizeCase {
    double height;
    BLScreenSize::Kind kind;
    bool isShort;
};

class ScreenSizes : public ::testing::TestWithParam<ScreenSizeCase> {};

TEST_P(ScreenSizes, KnowTheFourPhoneHeightsAndCountAnyOtherAsTheDefault)
{
    const ScreenSizeCase& c = GetParam();
    EXPECT_EQ(BLScreenSize::kindOf(c.height), c.kind) << c.height;
    EXPECT_EQ(BLScreenSize::isShort(BLScreenSize::kindOf(c.height)), c.isShort) << c.height;
}

INSTANTIATE_TEST_SUITE_P(Heights, ScreenSizes,
                         ::testing::Values(ScreenSizeCase{480, BLScreenSize::Kind::H480, true},
                                           ScreenSizeCase{568, BLScreenSize::Kind::H568, true},
                                           ScreenSizeCase{667, BLScreenSize::Kind::H667, false},
                                           ScreenSizeCase{736, BLScreenSize::Kind::H736, false},
                                           ScreenSizeCase{812, BLScreenSize::Kind::H667, false},
                                           ScreenSizeCase{375, BLScreenSize::Kind::H667, false},
                                           ScreenSizeCase{0, BLScreenSize::Kind::H667, false}));

// The dims the screens drew before the palette had one, as 8-bit alphas:
// the helper draws the same pixels.
TEST(PaletteDim, DrawsTheSameAlphaAsTheHandWrittenBlacks)
{
    struct Case {
        double alpha;
        int drawn;
    };
    for (const Case c : {Case{0.4, 102}, Case{0.5, int(std::lround(255 * 0.5))}, Case{0.6, 153},
                         Case{0.68, int(255 * 0.68)}, Case{178 / 255.0, 178}}) {
        const QColor dim = BLColors::dim(c.alpha);
        EXPECT_EQ(dim.rgba(), qRgba(0, 0, 0, c.drawn)) << c.alpha;
    }
}

// The whites the sheets, the bar, the blur and the replay's progress drew
// by hand, as 8-bit alphas: the palette draws the same pixels (an alpha of
// 0.7 through QColor would give 179, hence the sheets' own white).
TEST(PaletteWhites, DrawTheSameAlphaAsTheHandWrittenWhites)
{
    struct Case {
        QColor colour;
        int drawn;
    };
    for (const Case& c : {Case{BLColors::kFrostedWhite, 178}, Case{BLColors::withAlpha(Qt::white, 0.8), 204},
                          Case{BLColors::withAlpha(Qt::white, 0.7), int(std::lround(255 * 0.7))},
                          Case{BLColors::withAlpha(Qt::white, 0.49), int(std::lround(255 * 0.49))}}) {
        EXPECT_EQ(c.colour.rgba(), qRgba(255, 255, 255, c.drawn)) << c.drawn;
    }
}

TEST(ColorImage, IsOnePixelOfTheColour)
{
    const platform::Image image = BLColorImage::onePixel(BLColors::kTheme);
    EXPECT_EQ(image.size(), QSizeF(1, 1));
    EXPECT_EQ(image.image().pixelColor(0, 0), BLColors::kTheme);
}
