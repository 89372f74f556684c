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

// The image loader tells a decode to stop once nobody waits for its
// picture (quitting among them): it ends at the next piece it reads, in
// whichever part of the picture that is. Each of these pictures would
// otherwise be refused after its part, read through without asking.
TEST(CraftedPictures, ADecodeToldToStopEndsInWhicheverPartItReads)
{
    constexpr qint64 kRows = 4096LL * (1 + 4096 * 8);
    const struct {
        const char* part;
        QByteArray bytes;
    } parts[] = {
        {"the header of a JPEG of 2 MiB of comments and no frame",
         bltest::jpegLedBy(QByteArray("\xff\xfe\x00\x02", 4), 2 * 1024 * 1024, QByteArray("\xff\xd8\xff\xd9", 4))},
        {"the check of the rows' stream of a PNG that runs on past its rows",
         bltest::pngOfChunks(4096, 4096, 16, 6, {bltest::zlibOfZeros(kRows + 1024)})},
    };
    const platform::ImageDecodeSize screen{bltest::screenCovered(), Qt::KeepAspectRatioByExpanding};
    for (const auto& part : parts) {
        SCOPED_TRACE(part.part);
        int asked = 0;
        const auto stopped = platform::ImageDecoder::decode(part.bytes, screen, [&] { return ++asked >= 3; });
        EXPECT_EQ(stopped.error, QStringLiteral("stopped"));
        EXPECT_EQ(asked, 3) << "nothing more was read";
    }
}
