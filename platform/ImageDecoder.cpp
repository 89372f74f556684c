/*
 * Chooses a decoder from the magic bytes of the data, JPEG first, then PNG. Each library's failure
 * becomes a short error text. A JPEG is first checked on its header's pixel count and then on a
 * scan count read from its markers. Only after that is it decoded near the target size, with
 * libjpeg's own scan limit. A PNG is decoded whole. Both results are then shrunk to the exact
 * target by scaleTo(). targetFor() works out that target from an ImageDecodeSize, keySuffix()
 * tells sized decodes apart in cache keys, and heldBytes() gives caches the full cost of an image.
 */
#include "platform/ImageDecoder.h"

#include "imageformat/PngDecoder.h"

#include <QColorSpace>

#include <algorithm>

namespace platform {

namespace {

using imageformat::PictureLimits;

QString notAnImage()
{
    return QStringLiteral("not an image");
}

QString tooLarge()
{
    return QStringLiteral("image too large");
}

QString jpegError(imageformat::JpegDecoder::Failure failure)
{
    using Failure = imageformat::JpegDecoder::Failure;
    switch (failure) {
    case Failure::None: return {};
    case Failure::NotAJpeg: return notAnImage();
    case Failure::TooLarge: return tooLarge();
    case Failure::TooManyScans: return QStringLiteral("too many scans");
    case Failure::Stopped: return QStringLiteral("stopped");
    }
    // Reached only by a value outside the enumerators listed; it reads as not an image.
    return notAnImage();
}

QString pngError(imageformat::PngDecoder::Failure failure)
{
    using Failure = imageformat::PngDecoder::Failure;
    switch (failure) {
    case Failure::None: return {};
    case Failure::NotAPng: return notAnImage();
    case Failure::TooLarge: return tooLarge();
    case Failure::TooMuchData: return QStringLiteral("too much image data");
    case Failure::Stopped: return QStringLiteral("stopped");
    }
    return notAnImage();
}

// Only the copy at the size shown outlives the decode. Never enlarged: a
// decode the pixel limit made smaller than the target stays as it came.
void scaleTo(ImageDecoder::Result& result, const QSize& target)
{
    const QSize made = result.image.size();
    // Both sides must be at least the target's. A 1000x750 decode with a 960x720 target is shrunk,
    // while a 900x700 decode stays as it is. IgnoreAspectRatio is used because targetFor() already
    // chose the shape.
    if (!result.image.isNull() && made != target && made.width() >= target.width()
        && made.height() >= target.height())
        result.image = result.image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QString ImageDecodeSize::keySuffix() const
{
    // A whole decode adds nothing, so its cache key is the bare key.
    if (isWhole())
        return {};
    const char* mode = this->mode == Qt::KeepAspectRatioByExpanding ? "fill" : "fit";
    // For example, pixels 750x1334 with KeepAspectRatio give "#750x1334-fit".
    return QStringLiteral("#%1x%2-%3").arg(pixels.width()).arg(pixels.height()).arg(QLatin1String(mode));
}

QSize ImageDecodeSize::targetFor(const QSize& source) const
{
    // A zero or negative side is returned unchanged, which leaves scaleTo() with nothing to do.
    if (source.isEmpty())
        return source;
    if (isWhole())
        return PictureLimits::within(source);
    const auto notSmaller = [&source](const QSize& size) {
        return size.width() >= source.width() || size.height() >= source.height();
    };
    // A 4000x3000 photo covering 750x1334 becomes 1778x1334, which is smaller than the source on
    // both sides, so it is kept.
    QSize target = source.scaled(pixels, mode);
    // Covering a size the picture is shorter than on one side: the size
    // that fits inside, never the whole picture.
    if (notSmaller(target))
        target = source.scaled(pixels, Qt::KeepAspectRatio);
    // Never larger than the picture itself.
    if (notSmaller(target))
        target = source;
    const qint64 asked = qint64(pixels.width()) * pixels.height();
    // The cap is the smaller of four times the pixels asked and the decode maximum; for 750x1334
    // that is 4 x 1,000,500 = 4,002,000 pixels. expandedTo keeps both sides at least 1.
    return PictureLimits::within(target, std::min(asked * kMaxCoverExcess, PictureLimits::kMaxDecodePixels))
        .expandedTo(QSize(1, 1));
}

bool ImageDecoder::decodesScaled(const QByteArray& format)
{
    return format == "jpeg" || format == "jpg";
}

ImageDecoder::JpegScans ImageDecoder::jpegScans(const QByteArray& data)
{
    return imageformat::countJpegScans(data.constData(), std::size_t(data.size()));
}

// By libjpeg, which counts its scans and stops at the limit, at the
// smallest of its scales that covers the target.
ImageDecoder::Result ImageDecoder::decodeJpeg(const QByteArray& data, const ImageDecodeSize& size,
                                              const ShouldStop& shouldStop)
{
    Result result;
    const auto header = imageformat::JpegDecoder::readHeader(data, shouldStop);
    result.sourceSize = header.sourceSize;
    // Only Stopped keeps its own text. Every other header failure, and an empty size, reads as not
    // an image.
    if (header.failure != imageformat::JpegDecoder::Failure::None || result.sourceSize.isEmpty()) {
        result.error = header.failure == imageformat::JpegDecoder::Failure::Stopped ? jpegError(header.failure)
                                                                                    : notAnImage();
        return result;
    }
    // The 64-bit product means huge sides cannot overflow int before the comparison.
    if (qint64(result.sourceSize.width()) * result.sourceSize.height() > kMaxScaledPixels) {
        result.error = tooLarge();
        return result;
    }
    // A quick refusal of the plain case, before libjpeg starts.
    const JpegScans scans = jpegScans(data);
    // A three-component picture may have up to 96 scans. A component count of zero is treated as
    // 1, which allows 32.
    if (scans.scans > kMaxScansPerComponent * std::max(1, scans.components)
        || scans.walkBlocksMoreThan(PictureLimits::kMaxScanCoverage)) {
        result.error = QStringLiteral("too many scans");
        return result;
    }
    imageformat::JpegDecoder::Limits limits;
    // The same per-component limit is passed to libjpeg, which stops at it while decoding.
    limits.maxScansPerComponent = kMaxScansPerComponent;
    const QSize target = size.targetFor(result.sourceSize);
    const auto decoded = imageformat::JpegDecoder::decode(data, target, limits, shouldStop);
    result.image = decoded.image;
    result.error = jpegError(decoded.failure);
    // libjpeg's scale covers the target, and scaleTo() brings it down to the exact size.
    scaleTo(result, target);
    return result;
}

// By libpng, whole at 8 bits a channel, then shrunk.
ImageDecoder::Result ImageDecoder::decodePng(const QByteArray& data, const ImageDecodeSize& size,
                                             const ShouldStop& shouldStop)
{
    Result result;
    // The target is not passed here: the PNG comes back whole and is shrunk afterwards.
    const auto decoded = imageformat::PngDecoder::decode(data, imageformat::PngDecoder::Limits(), shouldStop);
    result.sourceSize = decoded.sourceSize;
    result.image = decoded.image;
    result.error = pngError(decoded.failure);
    // On failure sourceSize is empty, so targetFor() returns it unchanged and the null image is
    // left as it is.
    scaleTo(result, size.targetFor(result.sourceSize));
    return result;
}

qint64 ImageDecoder::heldBytes(const QImage& image)
{
    // Up to three curves, none longer than the profile, beside its bytes.
    qint64 bytes = image.sizeInBytes() + kProfileHeldPerByte * qint64(image.colorSpace().iccProfile().size());
    for (const QString& key : image.textKeys())
        bytes += qint64(key.size() + image.text(key).size()) * qint64(sizeof(QChar));
    return bytes;
}

ImageDecoder::Result ImageDecoder::decode(const QByteArray& data, const ImageDecodeSize& size,
                                          const ShouldStop& shouldStop)
{
    if (imageformat::JpegDecoder::isJpeg(data))
        return decodeJpeg(data, size, shouldStop);
    if (imageformat::PngDecoder::isPng(data))
        return decodePng(data, size, shouldStop);
    // Data that matches neither magic check gets no other reader.
    Result result;
    result.error = notAnImage();
    return result;
}

} // namespace platform
