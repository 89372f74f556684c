// Pictures decoded at the size their view shows, off the main thread: the
// sizes asked for, the cache keyed by them, what is refused, and answers
// that nobody may hear any more.
#include "imageformat/PngInflation.h"
#include "platform/ImageCache.h"
#include "platform/ImageDecoder.h"
#include "platform/ImageDownloader.h"
#include "platform/ImageManager.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"

#include "support/CraftedJpeg.h"
#include "support/CraftedPictures.h"
#include "support/CraftedPng.h"
#include "support/CraftedScans.h"
#include "support/RoutedHttpServer.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>

using platform::ImageDecoder;
using platform::ImageDecodeSize;

namespace {

using bltest::encoded;

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG whose header claims a picture of the given size: what a
// decompression bomb looks like before any pixel is read.
QByteArray pngClaiming(const QSize& size)
{
    QByteArray png = encoded(QSize(4, 4), "PNG");
    // Signature (8), chunk length (4), then "IHDR", width and height.
    qToBigEndian<quint32>(quint32(size.width()), png.data() + 16);
    qToBigEndian<quint32>(quint32(size.height()), png.data() + 20);
    qToBigEndian<quint32>(crc32(png.mid(12, 17)), png.data() + 29);
    return png;
}

// A picture of noise, which no codec makes small.
QImage noise(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (state >> 8);
        }
    }
    return image;
}

// Long enough for a download and a decode on loopback to have come back.
void settle()
{
    bltest::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    bltest::processEvents();
}

} // namespace

TEST(ImageDecoder, DecodesNoLargerThanAskedAndNeverEnlarges)
{
    struct Case {
        const char* format;
        QSize source;
        ImageDecodeSize size;
        QSize decoded;
    };
    const Case cases[] = {
        {"JPEG", {4000, 3000}, {{750, 1334}, Qt::KeepAspectRatio}, {750, 562}},
        {"JPEG", {3000, 4000}, {{750, 1334}, Qt::KeepAspectRatio}, {750, 1000}},
        {"PNG", {400, 300}, {{100, 100}, Qt::KeepAspectRatio}, {100, 75}},
        {"PNG", {400, 300}, {{100, 100}, Qt::KeepAspectRatioByExpanding}, {133, 100}},
        {"PNG", {400, 300}, {{800, 800}, Qt::KeepAspectRatio}, {400, 300}},
        {"PNG", {400, 300}, {}, {400, 300}},
        // Whole, past the pixels a decode may make: libjpeg's largest
        // scale within them (7/8), not enlarged again to the exact bound.
        {"JPEG", {5000, 4000}, {}, {4375, 3500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.source.width() << "x" << c.source.height());
        const auto result = ImageDecoder::decode(encoded(c.source, c.format), c.size);
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        EXPECT_EQ(result.image.size(), c.decoded);
        EXPECT_EQ(result.sourceSize, c.source);
    }
}

TEST(ImageDecoder, RefusesWhatIsNoPictureOrClaimsTooManyPixels)
{
    const QByteArray bomb = pngClaiming(QSize(30000, 30000));
    ASSERT_EQ(QImage::fromData(pngClaiming(QSize(4, 4))).size(), QSize(4, 4)) << "the forged header is well formed";
    for (const QByteArray& bytes : {QByteArray("not a picture"), QByteArray(), bomb}) {
        const auto result = ImageDecoder::decode(bytes, {{750, 1334}});
        EXPECT_TRUE(result.image.isNull());
        EXPECT_FALSE(result.error.isEmpty());
    }
    EXPECT_EQ(ImageDecoder::decode(bomb).error, QStringLiteral("image too large"));
}

TEST(ImageDecoder, KindsDecodedWholeBeforeScalingHaveTheLowerLimit)
{
    // Only JPEG is shrunk while it is decoded; a PNG asked for a small size
    // is decoded whole all the same, so its limit is the lower one.
    EXPECT_TRUE(ImageDecoder::decodesScaled("jpeg"));
    EXPECT_FALSE(ImageDecoder::decodesScaled("png"));
    EXPECT_EQ(ImageDecoder::decode(pngClaiming(QSize(4899, 4899)), {{100, 100}}).error, QStringLiteral("image too large"));
    EXPECT_EQ(ImageDecoder::decode(pngClaiming(QSize(4097, 4096)), {{100, 100}}).error, QStringLiteral("image too large"));
    EXPECT_EQ(ImageDecoder::decode(pngClaiming(QSize(4096, 4096)), {{100, 100}}).error, QStringLiteral("not an image"))
        << "within the limit: decoded, and its forged pixels do not read";
}

namespace {

QByteArray cutInsideFirstScan(const QByteArray& jpegBytes)
{
    return jpegBytes.left(jpegBytes.indexOf(QByteArray("\xff\xda", 2)) + 20);
}

} // namespace

TEST(ImageDecoder, ReadsTheScansOfAJpegFromItsMarkers)
{
    const QImage colour = noise(QSize(64, 48));
    const QImage grey = colour.convertToFormat(QImage::Format_Grayscale8);
    const struct {
        const char* name;
        QByteArray bytes;
        int scans;
        int components;
    } cases[] = {
        {"baseline colour", bltest::jpegOf(colour, false), 1, 3},
        {"progressive colour", bltest::jpegOf(colour, true), 10, 3},
        {"progressive grey", bltest::jpegOf(grey, true), 6, 1},
        {"a repeated scan", bltest::withLastScanRepeated(bltest::jpegOf(colour, true), 5), 15, 3},
        {"cut inside its first scan", cutInsideFirstScan(bltest::jpegOf(colour, true)), 1, 3},
        {"junk before its first scan", bltest::withJunkBeforeFirstScan(bltest::jpegOf(colour, true)), 10, 3},
        {"a PNG", encoded(QSize(8, 8), "PNG"), 0, 0},
        {"nothing", QByteArray(), 0, 0},
    };
    for (const auto& c : cases) {
        const ImageDecoder::JpegScans found = ImageDecoder::jpegScans(c.bytes);
        EXPECT_EQ(found.scans, c.scans) << c.name;
        EXPECT_EQ(found.components, c.components) << c.name;
    }
}

// A legal progressive JPEG whose last scan repeats: a few bytes each, every
// one a walk over all the picture's blocks. Refused before decoding once the
// scans are out of proportion; a picture with a few scans more still shows.
TEST(ImageDecoder, RefusesAJpegOfFarMoreScansThanAPictureNeeds)
{
    // One colour: every scan past the first few codes nothing but end-of-band runs.
    QImage flat(QSize(1024, 1024), QImage::Format_RGB32);
    flat.fill(Qt::darkCyan);
    const QByteArray progressive = bltest::jpegOf(flat, true);
    const QByteArray hostile = bltest::withLastScanRepeated(progressive, 5000);
    ASSERT_LT(hostile.size(), 1000 * 1000) << "a small download";
    ASSERT_EQ(ImageDecoder::jpegScans(hostile).scans, 5010);
    const auto refused = ImageDecoder::decode(hostile, {{750, 1334}});
    EXPECT_TRUE(refused.image.isNull());
    EXPECT_EQ(refused.error, QStringLiteral("too many scans"));
    EXPECT_EQ(refused.sourceSize, QSize(1024, 1024));

    EXPECT_EQ(ImageDecoder::decode(bltest::withLastScanRepeated(progressive, 2), {{750, 1334}}).image.size(),
              QSize(750, 750)) << "a few scans more";
    EXPECT_EQ(ImageDecoder::decode(progressive, {{750, 1334}}).image.size(), QSize(750, 750));

    // The count alone, by the decoder with the client's limit: the blocks
    // so many scans walk are out of proportion long before it.
    imageformat::JpegDecoder::Limits limits;
    limits.maxScansPerComponent = ImageDecoder::kMaxScansPerComponent;
    limits.maxScanCoverage = INT_MAX;
    const QByteArray limit =
        bltest::withLastScanRepeated(progressive, 3 * ImageDecoder::kMaxScansPerComponent - 10);
    EXPECT_EQ(imageformat::JpegDecoder::decode(limit, QSize(750, 750), limits).failure,
              imageformat::JpegDecoder::Failure::None) << "at the limit";
    EXPECT_EQ(imageformat::JpegDecoder::decode(bltest::withLastScanRepeated(limit, 2), QSize(750, 750), limits).failure,
              imageformat::JpegDecoder::Failure::TooManyScans) << "one scan past it";
}

// Every scan walks each block of its components, however few bytes it
// takes: the blocks the scans walk, summed, are held to
// PictureLimits::kMaxScanCoverage times the picture's own, whichever scan
// repeats and however few scans that makes, from the markers before the
// decode and by the decoder as it reads them. Weighed by their blocks, the
// scans of a colour halved both ways (a sixth of the blocks each) count a
// quarter of the brightness's.
TEST(ImageDecoder, RefusesAJpegWhoseScansWalkItsBlocksFarMoreOftenThanAnEncoderWrites)
{
    using bltest::Coding;
    constexpr int kCoverage = imageformat::PictureLimits::kMaxScanCoverage;
    QImage grey(QSize(512, 512), QImage::Format_Grayscale8);
    grey.fill(128);
    // libjpeg's progression: six scans of every block of a grey picture;
    // for colour the DC scans walk all six of the blocks of each MCU, four
    // of the brightness's scans its four, and two of each colour's its one.
    const QByteArray greyScans = bltest::jpegOf(grey, true);
    const QByteArray colourScans = bltest::progressiveJpegOf(bltest::flatPhoto(QSize(512, 512)), Coding::Arithmetic);
    constexpr int kHonestColour = 2 * 6 + 4 * 4 + 2 + 2;
    const int colourLeft = kCoverage * 6 - kHonestColour; // in scans of one colour
    const struct {
        const char* name;
        QByteArray bytes;
        bool shown;
    } cases[] = {
        {"grey, its DC scan repeated up to the bound", bltest::withScanRepeated(greyScans, 0, kCoverage - 6), true},
        {"grey, once more", bltest::withScanRepeated(greyScans, 0, kCoverage - 6 + 1), false},
        {"grey, its last scan repeated once more", bltest::withLastScanRepeated(greyScans, kCoverage - 6 + 1), false},
        {"colour, a scan of its red difference repeated up to the bound",
         bltest::withScanRepeated(colourScans, 2, colourLeft), true},
        {"colour, once more", bltest::withScanRepeated(colourScans, 2, colourLeft + 1), false},
        {"colour, its DC scan repeated as many times",
         bltest::withScanRepeated(colourScans, 0, colourLeft + 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(ImageDecoder::jpegScans(c.bytes).scans, 3 * ImageDecoder::kMaxScansPerComponent)
            << "within the count of scans";
        int asked = 0;
        const auto decoded = ImageDecoder::decode(c.bytes, {{256, 256}}, [&asked] { return ++asked < 0; });
        EXPECT_EQ(decoded.image.isNull() ? QSize() : decoded.image.size(), c.shown ? QSize(256, 256) : QSize());
        EXPECT_EQ(decoded.error, c.shown ? QString() : QStringLiteral("too many scans"));
        if (!c.shown) {
            EXPECT_EQ(asked, 1) << "refused from its markers once its header is read, before a block is decoded";
        }
        // The decoder alone, with no walk of the markers before it, counts
        // the same blocks as it reads the scans.
        const auto alone = imageformat::JpegDecoder::decode(c.bytes, QSize(256, 256), {});
        EXPECT_EQ(alone.failure, c.shown ? imageformat::JpegDecoder::Failure::None
                                         : imageformat::JpegDecoder::Failure::TooManyScans);
    }
}

// One junk byte before the first scan hid every scan from a walk that
// stopped at it, while libjpeg skips it and decodes them all. The decoder
// counts the scans itself as it reads them and stops past the limit,
// whatever the bytes hide from the walk.
TEST(ImageDecoder, AJunkByteHidesNoScanFromTheDecoder)
{
    QImage flat(QSize(1024, 1024), QImage::Format_RGB32);
    flat.fill(Qt::darkCyan);
    const QByteArray progressive = bltest::jpegOf(flat, true);
    const QByteArray hidden = bltest::withJunkBeforeFirstScan(bltest::withLastScanRepeated(progressive, 5000));
    const auto refused = ImageDecoder::decode(hidden, {{750, 1334}});
    EXPECT_TRUE(refused.image.isNull());
    EXPECT_EQ(refused.error, QStringLiteral("too many scans"));
    EXPECT_EQ(ImageDecoder::decode(bltest::withJunkBeforeFirstScan(progressive), {{750, 1334}}).image.size(),
              QSize(750, 750)) << "an honest picture with a junk byte still shows";

    // The decoder alone, with no walk before it: stopped at the scan past
    // its limit.
    imageformat::JpegDecoder::Limits limits;
    limits.maxScans = 64;
    limits.maxScanCoverage = INT_MAX; // the count alone
    const QByteArray repeated = bltest::withLastScanRepeated(progressive, 5000);
    for (const QByteArray& bytes : {repeated, hidden}) {
        const auto stopped = imageformat::JpegDecoder::decode(bytes, QSize(100, 100), limits);
        EXPECT_EQ(stopped.failure, imageformat::JpegDecoder::Failure::TooManyScans);
        EXPECT_EQ(stopped.scansRead, 65);
        EXPECT_TRUE(stopped.image.isNull());
    }
}

namespace {

// The bytes with the frame header saying another size: the header is all
// a decoder reads before it sets its buffers up.
QByteArray withFrameSize(QByteArray jpeg, const char* frameMarker, const QSize& size)
{
    const qsizetype frame = jpeg.indexOf(QByteArray(frameMarker, 2));
    // Marker (2), length (2), precision (1), then height and width.
    qToBigEndian<quint16>(quint16(size.height()), jpeg.data() + frame + 5);
    qToBigEndian<quint16>(quint16(size.width()), jpeg.data() + frame + 7);
    return jpeg;
}

} // namespace

// A progressive JPEG holds the coefficients of every sample until its last
// scan however small the decode: 16384 x 7296, under the pixel limit of a
// JPEG decoded row by row, took 775 MB. It is refused from its header.
TEST(ImageDecoder, AJpegOfSeveralScansHasALowerLimitThanOneDecodedRowByRow)
{
    const QSize wide(16384, 7296);
    static_assert(16384LL * 7296 < ImageDecoder::kMaxScaledPixels);
    const QImage colour = noise(QSize(64, 48));
    const QImage grey = colour.convertToFormat(QImage::Format_Grayscale8);
    const struct {
        const char* name;
        QByteArray bytes;
    } refused[] = {
        {"colour", withFrameSize(bltest::jpegOf(colour, true), "\xff\xc2", wide)},
        {"grey, one sample a pixel", withFrameSize(bltest::jpegOf(grey, true), "\xff\xc2", QSize(8192, 8193))},
    };
    for (const auto& c : refused) {
        const auto result = ImageDecoder::decode(c.bytes, {{750, 1334}});
        EXPECT_TRUE(result.image.isNull()) << c.name;
        EXPECT_EQ(result.error, QStringLiteral("image too large")) << c.name;
    }
}

// A 1 x 1 PNG whose compressed rows run on: libpng inflates the stream to
// its end, a few megabytes of it for seconds. Refused before a byte of it
// is inflated, as is text that inflates past its bound; an honest PNG,
// interlaced or not, shows.
TEST(ImageDecoder, APngWhoseCompressedDataRunsPastItsPictureIsRefused)
{
    const QByteArray runsOn = bltest::pngWithDataAfterItsRows(64 * 1024 * 1024);
    ASSERT_LT(runsOn.size(), 100 * 1000) << "a small download";
    const QByteArray text = bltest::withCompressedComment(bltest::craftedPng(4, 4), bltest::zlibOfZeros(16 << 20));
    for (const QByteArray& bytes : {runsOn, text}) {
        const auto result = ImageDecoder::decode(bytes, {{100, 100}});
        EXPECT_TRUE(result.image.isNull());
        EXPECT_EQ(result.error, QStringLiteral("too much image data"));
    }
    EXPECT_EQ(ImageDecoder::decode(bltest::craftedPng(1, 1, bltest::zlibOfZeros(2))).image.size(), QSize(1, 1));
    EXPECT_EQ(ImageDecoder::decode(encoded(QSize(300, 200), "PNG")).image.size(), QSize(300, 200));
    EXPECT_EQ(ImageDecoder::decode(bltest::withCompressedComment(bltest::craftedPng(4, 4),
                                                                 qCompress(QByteArray(1000, 'x')).mid(4)))
                  .image.size(),
              QSize(4, 4)) << "a comment of a few words";

    // What a header's rows inflate to, filter bytes and Adam7's passes counted.
    using imageformat::PngInflation;
    EXPECT_EQ(PngInflation::rowBytes(1, 1, 8, 0, false), 2);
    EXPECT_EQ(PngInflation::rowBytes(8, 8, 8, 2, false), 8 * (1 + 24));
    EXPECT_EQ(PngInflation::rowBytes(8, 8, 8, 2, true), 4 + 4 + 7 + 14 + 26 + 52 + 100);
    EXPECT_EQ(PngInflation::rowBytes(1, 1, 8, 2, true), 4) << "empty passes have no filter byte";
    EXPECT_EQ(PngInflation::rowBytes(3, 1, 1, 0, false), 2) << "bits packed";
    EXPECT_EQ(PngInflation::rowBytes(1, 1, 8, 5, false), -1) << "no such colour type";
}

// A decode asks whether to go on each time it reads more of the picture,
// and stops at the first no: the image loader says no once the application
// quits, so quitting never waits for a picture.
TEST(ImageDecoder, ADecodeToldToStopDropsItsWorkAtItsNextRead)
{
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const QByteArray bytes = bltest::jpegOf(noise(QSize(1024, 1024)), progressive);
        int reads = 0;
        const auto whole = ImageDecoder::decode(bytes, {{750, 1334}}, [&] { return ++reads, false; });
        ASSERT_FALSE(whole.image.isNull());
        ASSERT_GT(reads, 10) << "the picture is read a few KiB at a time";

        for (const int stopAt : {1, 2, 5}) {
            int asked = 0;
            const auto stopped = ImageDecoder::decode(bytes, {{750, 1334}}, [&] { return ++asked >= stopAt; });
            EXPECT_TRUE(stopped.image.isNull()) << stopAt;
            EXPECT_EQ(stopped.error, QStringLiteral("stopped")) << stopAt;
            EXPECT_EQ(asked, stopAt) << "nothing more was read";
        }
    }
}

namespace {

struct SizedLoading : ::testing::Test {
    bltest::RoutedHttpServer server;
    QTemporaryDir folder;
    platform::ImageCache cache{folder.path()};
    platform::ImageDownloader downloader;
    std::optional<platform::ImageManager> manager{std::in_place, cache, downloader};
    SizedLoading() { server.route("/photo.jpg", {200, "image/jpeg", encoded(QSize(1600, 1200), "JPEG")}); }

    struct Answer {
        QImage image;
        platform::ImageManager::CacheType type{};
        int count = 0;
        QString error;
    };
    Answer load(const ImageDecodeSize& size)
    {
        auto answer = std::make_shared<Answer>();
        manager->loadImage(QUrl(server.url("/photo.jpg")), size,
                           [answer](const QImage& image, const QByteArray&, const QString& error,
                                    platform::ImageManager::CacheType type, bool) {
                               answer->image = image;
                               answer->error = error;
                               answer->type = type;
                               ++answer->count;
                           });
        bltest::waitUntil([answer] { return answer->count > 0; });
        return *answer;
    }
};

} // namespace

TEST_F(SizedLoading, EachDecodeSizeIsCachedApartSoALargerRequestGetsItsOwnPixels)
{
    using Type = platform::ImageManager::CacheType;
    const Answer small = load({{200, 200}});
    EXPECT_EQ(small.image.size(), QSize(200, 150));
    EXPECT_EQ(small.type, Type::None);
    EXPECT_EQ(load({{200, 200}}).type, Type::Memory);

    const Answer larger = load({{800, 800}});
    EXPECT_EQ(larger.image.size(), QSize(800, 600)) << "not the smaller decode";
    EXPECT_EQ(larger.type, Type::Disk) << "the downloaded bytes are decoded again";
    EXPECT_EQ(load({}).image.size(), QSize(1600, 1200));
    EXPECT_EQ(server.requestCount("/photo.jpg"), 1);
}

TEST_F(SizedLoading, ACancelledRequestOrAManagerGoneIsNeverAnswered)
{
    int answers = 0;
    const auto count = [&](auto&&...) { ++answers; };
    const QUrl url(server.url("/photo.jpg"));
    manager->cancel(manager->loadImage(url, {{100, 100}}, count));
    // Cancelled while its bytes are being decoded.
    load({{300, 300}});
    manager->cancel(manager->loadImage(url, {{120, 120}}, count));
    manager->loadImage(url, {{140, 140}}, count);
    manager.reset();
    settle();
    EXPECT_EQ(answers, 0);
}

TEST_F(SizedLoading, AfterDecodingStoppedNoPictureIsDecodedAndTheBytesAreNotFetchedAgain)
{
    EXPECT_EQ(load({{200, 200}}).image.size(), QSize(200, 150));
    manager->stopDecoding();
    const Answer fromDisk = load({{300, 300}});
    EXPECT_TRUE(fromDisk.image.isNull());
    EXPECT_EQ(fromDisk.error, QStringLiteral("stopped"));
    EXPECT_EQ(server.requestCount("/photo.jpg"), 1) << "a stopped decode is no broken cache file";
}

TEST_F(SizedLoading, AnImageViewGoneBeforeItsPictureDecodedGetsNothing)
{
    auto* view = new platform::ImageView;
    bool answered = false;
    platform::setImageWithURL(view, server.url("/photo.jpg"), platform::Image(),
                              [&](const QImage&, bool) { answered = true; }, {{300, 300}});
    delete view;
    // Its download stops with it, maybe before the request has gone out;
    // an answer that comes all the same has the time to arrive.
    settle();
    EXPECT_FALSE(answered);

    platform::ImageView shown;
    platform::setImageWithURL(&shown, server.url("/photo.jpg"), platform::Image(), {}, {{300, 300}});
    ASSERT_TRUE(bltest::waitUntil([&] { return shown.imageName() == server.url("/photo.jpg"); }));
    EXPECT_EQ(shown.image().image().size(), QSize(300, 225));
}

namespace {

// A large PNG that many views of one screen show at once.
struct SharedPicture : ::testing::Test {
    static constexpr QSize kScreen{750, 1334};
    bltest::RoutedHttpServer server;
    QTemporaryDir folder;
    platform::ImageCache cache{folder.path()};
    platform::ImageDownloader downloader;
    platform::ImageManager manager{cache, downloader, kScreen};
    SharedPicture() { server.route("/avatar.png", {200, "image/png", encoded(QSize(3000, 3000), "PNG")}); }
};

} // namespace

TEST_F(SharedPicture, ManyViewsOfOneAddressShareOneDecodeNoLargerThanTheScreen)
{
    constexpr int kViews = 8;
    QList<QImage> shown;
    for (int i = 0; i < kViews; ++i) {
        manager.loadImage(QUrl(server.url("/avatar.png")),
                          [&shown](const QImage& image, const QByteArray&, const QString&, platform::ImageManager::CacheType, bool) {
                              shown.append(image);
                          });
    }
    ASSERT_TRUE(bltest::waitUntil([&] { return shown.size() == kViews; }));
    EXPECT_EQ(manager.decodeCount(), 1);
    for (const QImage& image : shown)
        EXPECT_EQ(image.size(), QSize(1334, 1334)) << "covers the screen, no more";
    EXPECT_EQ(server.requestCount("/avatar.png"), 1);

    // Later views get the same decode from memory.
    manager.loadImage(QUrl(server.url("/avatar.png")), [](auto&&...) {});
    EXPECT_EQ(manager.decodeCount(), 1);
    // A view that asks for its own size gets its own decode.
    const QUrl address(server.url("/avatar.png"));
    bool answered = false;
    manager.loadImage(address, {{100, 100}}, [&](const QImage& image, auto&&...) {
        answered = true;
        EXPECT_EQ(image.size(), QSize(100, 100));
    });
    ASSERT_TRUE(bltest::waitUntil([&] { return answered; }));
    EXPECT_EQ(manager.decodeCount(), 2);
}

TEST_F(SharedPicture, ARequestCancelledBesideOthersLeavesTheirsRunning)
{
    int answers = 0;
    const QUrl address(server.url("/avatar.png"));
    const auto first = manager.loadImage(address, [&](auto&&...) { ++answers; });
    manager.loadImage(address, [&](auto&&...) { ++answers; });
    manager.cancel(first);
    ASSERT_TRUE(bltest::waitUntil([&] { return answers == 1; }));
    settle();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(manager.pendingCount(), 0);
}

// Leaving a screen cancels its pictures; a decode under way stops with
// them, and does not hold a decoding thread from the pictures shown next.
// Two slow pictures fill both threads and are cancelled as their decodes
// start; a third is answered once a thread is free, and by then no
// cancelled decode has run to its end (it would have kept the bytes).
TEST(ImageLoadingAgain, ACancelledLoadStopsItsDecode)
{
    bltest::RoutedHttpServer server;
    // Small to download, and its scans walk its 4096 x 4096 pixels as many
    // times over as a decode takes.
    QImage flat(QSize(4096, 4096), QImage::Format_RGB32);
    flat.fill(Qt::darkCyan);
    const QByteArray slow = bltest::withLastScanRepeated(bltest::jpegOf(flat, true), 16);
    server.route("/a.jpg", {200, "image/jpeg", slow});
    server.route("/b.jpg", {200, "image/jpeg", slow});
    server.route("/c.png", {200, "image/png", encoded(QSize(40, 30), "PNG")});
    QTemporaryDir folder;
    platform::ImageCache cache{folder.path()};
    platform::ImageDownloader downloader;
    platform::ImageManager manager{cache, downloader};
    static_assert(platform::ImageManager::kDecodeThreads == 2);

    const QList<QUrl> cancelled{QUrl(server.url("/a.jpg")), QUrl(server.url("/b.jpg"))};
    int decoding = 0;
    QImage third;
    for (const QUrl& url : cancelled) {
        const auto token = manager.loadImage(url, [](auto&&...) { ADD_FAILURE() << "cancelled"; });
        // Heard just after the manager, whose decode is then under way.
        downloader.download(url, [&, token](auto&&...) {
            manager.cancel(token);
            if (++decoding < 2)
                return;
            manager.loadImage(QUrl(server.url("/c.png")), [&](const QImage& image, auto&&...) { third = image; });
        });
    }
    ASSERT_TRUE(bltest::waitUntil([&] { return !third.isNull(); }, std::chrono::seconds(30)));
    EXPECT_EQ(manager.decodeCount(), 3);
    for (const QUrl& url : cancelled)
        EXPECT_FALSE(cache.diskImageExists(platform::ImageManager::cacheKeyForURL(url))) << url.toString().toStdString();
}

// A request cancelled while its bytes are decoded, and asked for again
// before the decode is done: the new request has a download of its own,
// which the old decode must not answer for and throw away.
TEST(ImageLoadingAgain, ARequestMadeAgainDuringACancelledDecodeGetsItsOwnDownload)
{
    bltest::LoopbackHttpServer server;
    std::atomic<int> served = 0;
    server.setHandler([&served](const bltest::RecordedRequest&) {
        bltest::CannedReply reply;
        // The first answer fails to decode; the second comes later, and is
        // a picture.
        if (served++ == 0) {
            reply.body = "not a picture";
        } else {
            reply.body = encoded(QSize(40, 30), "PNG");
            reply.delayMs = 200;
        }
        return reply;
    });
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/photo.png").arg(server.port()));
    QTemporaryDir folder;
    platform::ImageCache cache{folder.path()};
    platform::ImageDownloader downloader;
    platform::ImageManager manager{cache, downloader};

    const auto first = manager.loadImage(url, [](auto&&...) { ADD_FAILURE() << "cancelled"; });
    QImage again;
    QString againError;
    int againAnswers = 0;
    // Shares the manager's download and hears of it just after the manager,
    // whose decode is then under way.
    downloader.download(url, [&](auto&&...) {
        manager.cancel(first);
        manager.loadImage(url, [&](const QImage& image, const QByteArray&, const QString& error, auto&&...) {
            again = image;
            againError = error;
            ++againAnswers;
        });
    });
    ASSERT_TRUE(bltest::waitUntil([&] { return againAnswers > 0; }));
    settle();
    EXPECT_EQ(againAnswers, 1);
    EXPECT_EQ(again.size(), QSize(40, 30)) << againError.toStdString();
    EXPECT_EQ(served, 2);
    EXPECT_EQ(downloader.runningCount(), 0);
    EXPECT_EQ(manager.pendingCount(), 0);
}
