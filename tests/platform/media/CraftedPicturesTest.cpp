// The client's decoder against the crafted pictures (support/
// CraftedPictures.h): each row refused or shown as it says, upright and
// with its colour profile, and no decode holding much more than a decode
// may make (imageformat::PictureLimits) while it runs; the memory cache
// counts what each decode holds.
#include "platform/ImageCache.h"
#include "platform/ImageDecoder.h"

#include "support/CraftedPictures.h"
#include "support/PeakMemory.h"

#include <QColorSpace>
#include <QTemporaryDir>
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

// ---- Colour profiles ---------------------------------------------------

// A decode keeps no colour profile past its bound, and the memory cache
// counts the one it keeps with the pixels: a small picture with a large
// profile held it whole while the cache counted its pixels alone.
TEST(CraftedPictures, EachDecodeKeepsABoundedProfileAndTheMemoryCacheCountsIt)
{
    QTemporaryDir folder;
    platform::ImageCache cache(folder.path());
    cache.setMaxMemoryCost(1LL << 30);
    const platform::ImageDecodeSize screen{bltest::screenCovered(), Qt::KeepAspectRatioByExpanding};
    for (const bltest::CraftedPicture& row : bltest::craftedPictures()) {
        SCOPED_TRACE(row.name.toStdString());
        const QImage image = platform::ImageDecoder::decode(row.bytes, screen).image;
        if (image.isNull())
            continue;
        const qint64 profile = image.colorSpace().iccProfile().size();
        EXPECT_LE(profile, imageformat::PictureLimits::kMaxColourProfileBytes);
        cache.clearMemory();
        ASSERT_TRUE(cache.storeImage(image, row.name, false));
        EXPECT_GE(cache.memoryCost(), image.sizeInBytes() + profile);
    }
}

// Many small pictures with the largest profile kept, and one with a long
// text: the cache holds no more than its bound of what they hold.
TEST(CraftedPictures, TheMemoryCacheHoldsWithinItsBoundWhatSmallPicturesHoldInAll)
{
    constexpr qint64 kMaxCost = 4 * 1024 * 1024;
    QTemporaryDir folder;
    platform::ImageCache cache(folder.path());
    cache.setMaxMemoryCost(kMaxCost);
    const QByteArray bytes = bltest::pngWithProfile(
        bltest::displayP3ProfileOf(imageformat::PictureLimits::kMaxColourProfileBytes));
    for (int i = 0; i < 200; ++i) {
        // A decode of its own each, as each address or size gets.
        const QImage image = platform::ImageDecoder::decode(bytes).image;
        ASSERT_FALSE(image.colorSpace().iccProfile().isEmpty());
        cache.storeImage(image, QString::number(i), false);
    }
    EXPECT_LE(qint64(cache.memoryCount()) * imageformat::PictureLimits::kMaxColourProfileBytes, kMaxCost);

    cache.clearMemory();
    QImage texted(8, 8, QImage::Format_RGB32);
    texted.setText(QStringLiteral("Comment"), QString(1024 * 1024, QLatin1Char('x')));
    cache.storeImage(texted, QStringLiteral("texted"), false);
    EXPECT_GE(cache.memoryCost(), 1024 * 1024);
}
