#include "devserver/ApiError.h"
#include "devserver/PictureCheck.h"
#include "devserver/support/ApiClient.h"
#include "imageformat/JpegScans.h"
#include "support/CraftedJpeg.h"
#include "support/CraftedPictures.h"

#include <gtest/gtest.h>

namespace {

int scans(const QByteArray& jpeg, int limit)
{
    return imageformat::countJpegScans(jpeg.constData(), std::size_t(jpeg.size()), limit).scans;
}

} // namespace

TEST(JpegScans, CountsTheScansAnEncoderWroteAndEveryRepeat)
{
    const QByteArray baseline = devservertest::jpegBytes(16, 3);
    const QByteArray progressive = devservertest::progressiveJpeg(64);
    EXPECT_EQ(scans(baseline, 64), 1);
    const int written = scans(progressive, 64);
    EXPECT_GT(written, 1);
    EXPECT_LE(written, 10) << "the usual progression of a grey picture";
    EXPECT_EQ(scans(devservertest::progressiveJpeg(64, 5), 64), written + 5);
    EXPECT_EQ(scans(devservertest::progressiveJpeg(64, 500), 64), 65) << "stops counting past its limit";
    EXPECT_EQ(scans(bltest::withJunkBeforeFirstScan(devservertest::progressiveJpeg(64, 5)), 64), written + 5)
        << "junk before a marker is skipped, as libjpeg skips it";
}

TEST(JpegScans, StopsAtTheEndOfCutOrBrokenBytes)
{
    const QByteArray progressive = devservertest::progressiveJpeg(64, 5);
    for (qsizetype size = 0; size < progressive.size(); size += 7)
        EXPECT_LE(scans(progressive.left(size), 64), 65) << size;
    EXPECT_EQ(scans(QByteArray::fromHex("ffd8ff"), 64), 0);
    EXPECT_EQ(scans(QByteArray::fromHex("ffd8ffda0000ffda"), 64), 0) << "a length below its own two bytes";
}

// The blocks each scan walks, as libjpeg walks them: a scan of one
// component its blocks, one of several whole MCUs. 33 x 17 pixels, the
// colour halved both ways: the brightness is 5 x 3 blocks (6 x 4 in whole
// MCUs), each colour 3 x 2, and an MCU of all three 6 blocks, 3 x 2 of them.
TEST(JpegScans, CountsTheBlocksItsScansWalkAsTheDecoderDoes)
{
    using bltest::Coding;
    const QImage colour = bltest::smoothPhoto(QSize(33, 17));
    const QImage grey = colour.convertToFormat(QImage::Format_Grayscale8);
    const QByteArray progressive = bltest::progressiveJpegOf(colour, Coding::Huffman);
    const qsizetype frame = progressive.indexOf(QByteArray("\xff\xc2", 2));
    const struct {
        const char* name;
        QByteArray bytes;
        long long walked;
        long long picture;
    } cases[] = {
        {"baseline colour, one scan of its MCUs", bltest::jpegOf(colour, false), 36, 36},
        // Two DC scans of the MCUs, four of the brightness, two of each colour.
        {"libjpeg's progression", progressive, 2 * 36 + 4 * 15 + 2 * 6 + 2 * 6, 36},
        {"libjpeg's progression, its DC scan repeated three times", bltest::withScanRepeated(progressive, 0, 3),
         5 * 36 + 4 * 15 + 2 * 6 + 2 * 6, 36},
        {"the longest honest script", bltest::progressiveJpegOf(colour, Coding::Arithmetic, bltest::longestHonestScript()),
         2 * 36 + 5 * 15 + 4 * 6 + 4 * 6, 36},
        {"grey, six scans of its blocks", bltest::jpegOf(grey, true), 6 * 15, 15},
        {"cut inside its frame header", progressive.left(frame + 12), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const imageformat::JpegScans found = imageformat::countJpegScans(c.bytes.constData(), std::size_t(c.bytes.size()));
        EXPECT_EQ(found.blocksWalked, c.walked);
        EXPECT_EQ(found.pictureBlocks, c.picture);
    }
}

// An upload whose scans walk its blocks far more often than an encoder's
// do is refused as too complex from its markers, before its header is read
// and long before a block is decoded.
TEST(JpegScans, AnUploadWhoseScansWalkItsBlocksTooOftenIsRefusedFromItsMarkers)
{
    for (const bltest::CraftedPicture& row : bltest::repeatedScanPictures()) {
        if (row.code != 413)
            continue;
        SCOPED_TRACE(row.name.toStdString());
        int asked = 0;
        try {
            devserver::PictureCheck::decode(row.bytes, devserver::PictureCheck::kAvatarSide, [&asked] { return ++asked < 0; });
            ADD_FAILURE() << "taken";
        } catch (const devserver::ApiError& error) {
            EXPECT_EQ(error.code(), 413);
            EXPECT_EQ(error.message(), QStringLiteral("图片过于复杂，请换一张图片"));
        }
        EXPECT_EQ(asked, 0);
    }
}
