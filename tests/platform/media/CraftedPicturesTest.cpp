// The client's decoder against the crafted pictures (support/
// CraftedPictures.h): each row refused or shown as it says, upright and
// with its colour profile, and no decode holding much more than a decode
// may make (imageformat::PictureLimits) while it runs.
#include "platform/ImageDecoder.h"

#include "support/CraftedPictures.h"
#include "support/PeakMemory.h"

#include <QColorSpace>
#include <gtest/gtest.h>

TEST(CraftedPictures, EachIsRefusedOrShownAsItsRowSaysWithinWhatADecodeMayHold)
{
    const platform::ImageDecodeSize screen{bltest::screenCovered(), Qt::KeepAspectRatioByExpanding};
    for (const bltest::CraftedPicture& row : bltest::craftedPictures()) {
        SCOPED_TRACE(row.name.toStdString());
        const long before = bltest::restartPeakResident();
        const auto decoded = platform::ImageDecoder::decode(row.bytes, screen);
        EXPECT_LT(bltest::peakResidentKiB() - before, bltest::kMostHeldKiB);
        EXPECT_EQ(decoded.error, row.error);
        EXPECT_EQ(decoded.image.isNull() ? QSize() : decoded.image.size(), row.shown);
        if (decoded.image.isNull())
            continue;
        EXPECT_EQ(decoded.image.depth(), 32) << "8 bits a channel";
        EXPECT_TRUE(row.orientation == 0 || bltest::showsUpright(decoded.image));
        EXPECT_EQ(decoded.image.colorSpace() == QColorSpace(QColorSpace::DisplayP3), row.displayP3);
    }
}
