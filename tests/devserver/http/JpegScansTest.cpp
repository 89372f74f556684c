#include "devserver/support/ApiClient.h"
#include "imageformat/JpegScans.h"
#include "support/CraftedJpeg.h"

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
