#pragma once
// Turns the bytes of a picture into an image no larger than the view that
// shows it needs. JPEG is decoded at the reduced size directly (the codec
// scales while it decodes), so a 12-megapixel photo meant for a phone
// screen never exists in memory whole.
//
//     const auto decoded = ImageDecoder::decode(bytes, {QSize(750, 1334)});
//     if (decoded.image.isNull()) log(decoded.error);
//
// Only what the service stores is decoded: JPEG and PNG, each by its own
// library with every allocation bounded before it is made
// (imageformat::PictureLimits states the bounds for both ends). Anything
// else, whatever Qt could read of it, is no picture. A picture whose
// header promises more pixels than we accept is refused before any pixel
// is decoded. A JPEG made of far more scans than a picture needs (each
// scan of a progressive JPEG walks every block of the picture again, so a
// few bytes a scan can hold a decoder for minutes) is refused from its
// markers when they show it, and stopped by libjpeg itself at the limit
// when they do not; so is one whose scans walk its blocks more often than
// an encoder's do, however few they are. One of several scans gets a lower
// limit (imageformat::JpegDecoder). A PNG whose compressed data runs on past its
// picture is refused before it is inflated (imageformat::PngDecoder).
// Photos come upright as their EXIF orientation says, tagged with their
// colour profile when it is within imageformat::PictureLimits'
// kMaxColourProfileBytes (past it the picture shows as sRGB). A JPEG of any number of markers costs time in step with
// its bytes: only those a decode reads are kept. A decode can be dropped
// half-way: it asks `shouldStop` before each row of blocks and each piece
// of the bytes of a JPEG, its header's included, and each read and row of
// a PNG.
// Pure and thread-safe: the image loader runs it on worker threads.
#include "imageformat/JpegDecoder.h"
#include "imageformat/JpegScans.h"
#include "imageformat/PictureLimits.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace platform {

// The size to decode at: at most `pixels`, shape kept, either inside them
// (Qt::KeepAspectRatio) or covering them (Qt::KeepAspectRatioByExpanding,
// for views that crop). Smaller pictures are never enlarged, and a picture
// shorter than the covering size on one side is decoded at the size that
// fits inside, not whole. An empty size decodes the picture whole, within
// the pixels a decode may make.
struct ImageDecodeSize {
    // A covering decode holds at most this many times the pixels asked for:
    // a 16:9 photo covering a phone's screen holds 3.2 times.
    static constexpr int kMaxCoverExcess = 4;

    QSize pixels;
    Qt::AspectRatioMode mode = Qt::KeepAspectRatio;

    bool isWhole() const { return pixels.isEmpty(); }
    // A short text that tells decodes of one address apart in a cache key.
    QString keySuffix() const;
    // The size a picture of `source` pixels is decoded at.
    QSize targetFor(const QSize& source) const;
};

class ImageDecoder {
public:
    // JPEG pictures, which the codec shrinks while decoding, are read up to
    // this many pixels; a PNG is decoded whole before it is scaled, so it
    // gets what a decode may make. A JPEG of several scans holds all its
    // coefficients however small the decode, so it gets less as well.
    static constexpr qint64 kMaxScaledPixels = imageformat::PictureLimits::kMaxJpegPixels;
    static constexpr qint64 kMaxWholePixels = imageformat::PictureLimits::kMaxPngPixels;
    // A progressive JPEG refines each colour component in a handful of
    // scans (libjpeg writes ten for a colour picture in all); more than
    // this many per component is a picture made to keep decoders busy.
    static constexpr int kMaxScansPerComponent = 32;

    // Asked as the decode goes on; true drops it.
    using ShouldStop = std::function<bool()>;

    // Whether pictures of the format are shrunk while decoded.
    static bool decodesScaled(const QByteArray& format);

    struct Result {
        QImage image;     // null on failure
        QString error;    // empty on success
        QSize sourceSize; // as the picture's header says, turned as it shows
    };

    static Result decode(const QByteArray& data, const ImageDecodeSize& size = {},
                         const ShouldStop& shouldStop = {});

    // What an image holds, counted whole, for whatever keeps it: its
    // pixels, its texts, and its colour profile (the bytes, and each tone
    // curve Qt read from them: at most kProfileHeldPerByte times as many).
    static constexpr int kProfileHeldPerByte = 4;
    static qint64 heldBytes(const QImage& image);

    // The scans of a JPEG stream and the components of its frame, read from
    // its markers alone; zero scans for anything that is not a JPEG.
    using JpegScans = imageformat::JpegScans;
    static JpegScans jpegScans(const QByteArray& data);

private:
    static Result decodeJpeg(const QByteArray& data, const ImageDecodeSize& size, const ShouldStop& shouldStop);
    static Result decodePng(const QByteArray& data, const ImageDecodeSize& size, const ShouldStop& shouldStop);
};

} // namespace platform
