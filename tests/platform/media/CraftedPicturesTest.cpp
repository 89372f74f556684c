// The client's decoder against the crafted pictures (support/
// CraftedPictures.h): each row refused or shown as it says, upright and
// with its colour profile, and no decode holding much more than a decode
// may make (imageformat::PictureLimits) while it runs.
#include "imageformat/PictureLimits.h"
#include "platform/ImageDecoder.h"

#include "support/CraftedPictures.h"
#include "support/PeakMemory.h"

#include <QColorSpace>
#include <gtest/gtest.h>

namespace {

// What a decode may make, and as much again for the copy at the size
// shown and the libraries' own buffers.
constexpr long kMostHeldKiB = 2 * imageformat::PictureLimits::kMaxDecodeBytes / 1024;

bool near(QRgb pixel, QColor expected)
{
    const QColor found(pixel);
    return std::abs(found.red() - expected.red()) < 48 && std::abs(found.green() - expected.green()) < 48
        && std::abs(found.blue() - expected.blue()) < 48;
}

} // namespace

TEST(CraftedPictures, EachIsRefusedOrShownAsItsRowSaysWithinWhatADecodeMayHold)
{
    const platform::ImageDecodeSize screen{bltest::screenCovered(), Qt::KeepAspectRatioByExpanding};
    for (const bltest::CraftedPicture& row : bltest::craftedPictures()) {
        SCOPED_TRACE(row.name.toStdString());
        const long before = bltest::restartPeakResident();
        const auto decoded = platform::ImageDecoder::decode(row.bytes, screen);
        EXPECT_LT(bltest::peakResidentKiB() - before, kMostHeldKiB);
        EXPECT_EQ(decoded.error, row.error);
        EXPECT_EQ(decoded.image.isNull() ? QSize() : decoded.image.size(), row.shown);
        if (decoded.image.isNull())
            continue;
        EXPECT_EQ(decoded.image.depth(), 32) << "8 bits a channel";
        if (row.orientation != 0) {
            const QImage& image = decoded.image;
            EXPECT_TRUE(near(image.pixel(4, 4), Qt::red));
            EXPECT_TRUE(near(image.pixel(image.width() - 5, 4), Qt::blue));
            EXPECT_TRUE(near(image.pixel(4, image.height() - 5), Qt::green));
        }
        EXPECT_EQ(decoded.image.colorSpace() == QColorSpace(QColorSpace::DisplayP3), row.displayP3);
    }
}
