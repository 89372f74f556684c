// libpng read directly: every colour type and depth PNG has, interlaced or
// not, decodes to the pixels Qt's own reader makes of it (16 bits reduced
// to 8, palettes and transparency expanded), and its colour profile comes
// with it.
#include "imageformat/PngDecoder.h"

#include "support/CraftedPictures.h"

#include <QColorSpace>
#include <gtest/gtest.h>

namespace {

// The bytes of each row's packed pixels, one Adam7 pass after another when
// interlaced, each row after a filter byte of none.
QByteArray noiseRows(int width, int height, int bitsPerPixel, bool interlaced, quint32 seed)
{
    static constexpr int kStartX[7] = {0, 4, 0, 2, 0, 1, 0};
    static constexpr int kStartY[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr int kStepX[7] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr int kStepY[7] = {8, 8, 8, 4, 4, 2, 2};
    QByteArray rows;
    const auto addRows = [&](int w, int h) {
        if (w == 0 || h == 0)
            return;
        for (int y = 0; y < h; ++y) {
            rows += '\0';
            for (int i = 0; i < (w * bitsPerPixel + 7) / 8; ++i) {
                seed = seed * 1664525u + 1013904223u;
                rows += char(seed >> 24);
            }
        }
    };
    if (!interlaced) {
        addRows(width, height);
        return rows;
    }
    for (int pass = 0; pass < 7; ++pass) {
        addRows(std::max(0, (width - kStartX[pass] + kStepX[pass] - 1) / kStepX[pass]),
                std::max(0, (height - kStartY[pass] + kStepY[pass] - 1) / kStepY[pass]));
    }
    return rows;
}

QByteArray pngOf(int colourType, int bitDepth, bool interlaced, const QByteArray& extraChunks = {})
{
    constexpr int kSide = 13; // every Adam7 pass, some of them cut short
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out << quint32(kSide) << quint32(kSide) << quint8(bitDepth) << quint8(colourType) << quint8(0) << quint8(0)
        << quint8(interlaced ? 1 : 0);
    QByteArray rows = noiseRows(kSide, kSide, channels * bitDepth, interlaced, quint32(colourType * 100 + bitDepth));
    if (colourType == 3 && bitDepth >= 4) { // palette entries 0 to 3 only
        const char mask = bitDepth == 8 ? 0x03 : 0x33;
        for (char& byte : rows)
            byte = char(byte & mask);
    }
    return QByteArray::fromHex("89504e470d0a1a0a") + bltest::pngChunk("IHDR", header) + extraChunks
        + bltest::pngChunk("IDAT", qCompress(rows).mid(4)) + bltest::pngChunk("IEND", {});
}

} // namespace

TEST(PngDecoder, EveryColourTypeAndDepthDecodesAsQtsReaderDecodesIt)
{
    // As shown: premultiplied, so that colours of (nearly) transparent
    // pixels, which no one sees, are not compared.
    constexpr QImage::Format kCompared = QImage::Format_ARGB32_Premultiplied;
    const QByteArray palette =
        bltest::pngChunk("PLTE", QByteArray::fromHex("ff000000ff000000ff808080")) + bltest::pngChunk("tRNS", "\x80\xff");
    const struct {
        int colourType;
        QList<int> depths;
        QByteArray extra;
    } kinds[] = {
        {0, {1, 2, 4, 8, 16}, {}},
        {0, {8}, bltest::pngChunk("tRNS", QByteArray("\0\x10", 2))},
        {2, {8, 16}, {}},
        {3, {1, 2, 4, 8}, palette},
        {4, {8, 16}, {}},
        {6, {8, 16}, {}},
    };
    for (const auto& kind : kinds) {
        for (const int depth : kind.depths) {
            for (const bool interlaced : {false, true}) {
                SCOPED_TRACE(testing::Message() << "type " << kind.colourType << ", " << depth << " bits"
                                                << (interlaced ? ", interlaced" : ""));
                const QByteArray bytes = pngOf(kind.colourType, depth, interlaced, kind.extra);
                const QImage expected = QImage::fromData(bytes, "PNG").convertToFormat(kCompared);
                ASSERT_FALSE(expected.isNull());
                const auto decoded = imageformat::PngDecoder::decode(bytes, imageformat::PngDecoder::Limits());
                ASSERT_EQ(decoded.failure, imageformat::PngDecoder::Failure::None);
                const QImage image = decoded.image.convertToFormat(kCompared);
                ASSERT_EQ(image.size(), expected.size());
                int worst = 0;
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        const QRgb a = image.pixel(x, y);
                        const QRgb b = expected.pixel(x, y);
                        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                    }
                }
                EXPECT_LE(worst, 1) << "16 bits rounded to 8 either way";
            }
        }
    }
}

TEST(PngDecoder, AColourProfileComesWithThePicture)
{
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    const QByteArray iccp = bltest::pngChunk("iCCP", QByteArray("P3\0\0", 4) + qCompress(profile).mid(4));
    const auto tagged = imageformat::PngDecoder::decode(pngOf(2, 8, false, iccp), imageformat::PngDecoder::Limits());
    EXPECT_EQ(tagged.image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    const auto srgb = imageformat::PngDecoder::decode(pngOf(2, 8, false, bltest::pngChunk("sRGB", QByteArray(1, '\0'))),
                                                      imageformat::PngDecoder::Limits());
    EXPECT_EQ(srgb.image.colorSpace(), QColorSpace(QColorSpace::SRgb));
}

// The image loader says stop once nobody waits for the picture any more:
// the decode ends at its next read or row.
TEST(PngDecoder, ADecodeToldToStopEndsAtItsNextReadOrRow)
{
    const QByteArray bytes = pngOf(6, 16, true);
    for (const int stopAt : {1, 3, 20}) {
        int asked = 0;
        const auto stopped = imageformat::PngDecoder::decode(bytes, imageformat::PngDecoder::Limits(),
                                                             [&] { return ++asked >= stopAt; });
        EXPECT_EQ(stopped.failure, imageformat::PngDecoder::Failure::Stopped) << stopAt;
        EXPECT_TRUE(stopped.image.isNull());
        EXPECT_EQ(asked, stopAt) << "nothing more was read";
    }
}
