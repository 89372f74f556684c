#include "devserver/PictureCheck.h"

#include "devserver/ApiError.h"
#include "imageformat/JpegDecoder.h"
#include "imageformat/JpegScans.h"
#include "imageformat/PngDecoder.h"
#include "imageformat/PngInflation.h"

#include <QBuffer>

namespace devserver {

namespace {

using imageformat::JpegDecoder;
using imageformat::PngDecoder;

constexpr int kJpegQuality = 85;

ApiError notAPicture()
{
    return ApiError(Code::UnsupportedMedia, QStringLiteral("只支持JPEG或PNG图片"));
}

// Far more work to decode than its pixels need: scans beyond the limit, a
// coefficient buffer too large, or compressed data past the picture; or,
// kept as it came, a colour profile far larger than its pixels need.
ApiError tooComplex()
{
    return ApiError(Code::TooLarge, QStringLiteral("图片过于复杂，请换一张图片"));
}

ApiError tooManyPixels()
{
    return ApiError(Code::TooLarge, QStringLiteral("图片尺寸不能超过%1×%1").arg(PictureCheck::kMaxSide));
}

enum class Kind { Jpeg, Png };

// Refuses bytes that are empty, too many or not a JPEG or PNG by their
// first bytes, and the plain cases of too much work, before the header is
// read: the scans the markers show and the blocks they walk (the decoder
// counts them again), the text a PNG inflates to.
Kind checkedKind(const QByteArray& data)
{
    PictureCheck::checkBytes(data);
    if (JpegDecoder::isJpeg(data)) {
        const auto scans =
            imageformat::countJpegScans(data.constData(), std::size_t(data.size()), PictureCheck::kMaxJpegScans);
        if (scans.scans > PictureCheck::kMaxJpegScans
            || scans.walkBlocksMoreThan(imageformat::PictureLimits::kMaxScanCoverage))
            throw tooComplex();
        return Kind::Jpeg;
    }
    if (PngDecoder::isPng(data)) {
        if (!imageformat::PngInflation::metadataIsBounded(data))
            throw tooComplex();
        return Kind::Png;
    }
    throw notAPicture();
}

// The size the header gives, as the picture shows, refused when there is
// none or it is over the limits; no pixel is read.
QSize checkedHeaderSize(Kind kind, const QByteArray& data)
{
    QSize size;
    if (kind == Kind::Jpeg) {
        const auto header = JpegDecoder::readHeader(data);
        if (header.failure != JpegDecoder::Failure::None)
            throw notAPicture();
        size = header.sourceSize;
    } else {
        const auto header = PngDecoder::readHeader(data);
        if (header.failure == PngDecoder::Failure::NotAPng)
            throw notAPicture();
        size = header.sourceSize;
    }
    if (size.isEmpty())
        throw notAPicture();
    if (size.width() > PictureCheck::kMaxSide || size.height() > PictureCheck::kMaxSide
        || qint64(size.width()) * size.height() > PictureCheck::kMaxPixels)
        throw tooManyPixels();
    return size;
}

// Shrunk to the target, never enlarged: a decode the pixel limit made
// smaller stays as it came.
QImage scaledTo(const QImage& image, const QSize& target)
{
    const bool shrinks = image.width() >= target.width() && image.height() >= target.height();
    return image.size() == target || !shrinks ? image
                                              : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

void PictureCheck::checkBytes(const QByteArray& data)
{
    if (data.isEmpty())
        throw ApiError(Code::BadInput, QStringLiteral("图片为空"));
    if (data.size() > kMaxBytes)
        throw ApiError(Code::TooLarge, QStringLiteral("图片不能超过5MB"));
    if (!JpegDecoder::isJpeg(data) && !PngDecoder::isPng(data))
        throw notAPicture();
}

QSize PictureCheck::headerSize(const QByteArray& data)
{
    return checkedHeaderSize(checkedKind(data), data);
}

// By libjpeg, which counts the scans as it reads them and stops past the
// limit, however the bytes hide them from the markers' walk; upright, its
// colour profile kept within its bound. A decode stopped has worked too
// long for its picture.
PictureCheck::Picture PictureCheck::decodeJpeg(const QByteArray& data, const QSize& target,
                                               const std::function<bool()>& shouldStop)
{
    JpegDecoder::Limits limits;
    limits.maxScans = kMaxJpegScans;
    limits.maxPixels = kMaxPixels;
    const auto decoded = JpegDecoder::decode(data, target, limits, shouldStop);
    using Failure = JpegDecoder::Failure;
    if (decoded.failure == Failure::TooManyScans || decoded.failure == Failure::TooLarge
        || decoded.failure == Failure::Stopped)
        throw tooComplex();
    if (decoded.image.isNull())
        throw notAPicture();
    return {scaledTo(decoded.image, target), QStringLiteral("jpg"), decoded.profileDropped};
}

// By libpng, whole at 8 bits a channel, its colour profile kept within its
// bound; stopped, as a JPEG's, it has worked too long for its picture.
PictureCheck::Picture PictureCheck::decodePng(const QByteArray& data, const QSize& target,
                                              const std::function<bool()>& shouldStop)
{
    PngDecoder::Limits limits;
    limits.maxPixels = kMaxPixels;
    const auto decoded = PngDecoder::decode(data, limits, shouldStop);
    using Failure = PngDecoder::Failure;
    if (decoded.failure == Failure::TooMuchData || decoded.failure == Failure::TooLarge
        || decoded.failure == Failure::Stopped)
        throw tooComplex();
    if (decoded.image.isNull())
        throw notAPicture();
    return {scaledTo(decoded.image, target), QStringLiteral("png"), decoded.profileDropped};
}

PictureCheck::Picture PictureCheck::decode(const QByteArray& data, int maxSide,
                                           const std::function<bool()>& shouldStop)
{
    const Kind kind = checkedKind(data);
    const QSize size = checkedHeaderSize(kind, data);
    // Scaled while it is read: a large avatar is never held at its full size.
    QSize target = size;
    if (maxSide > 0 && (size.width() > maxSide || size.height() > maxSide))
        target = size.scaled(maxSide, maxSide, Qt::KeepAspectRatio);
    return kind == Kind::Jpeg ? decodeJpeg(data, target, shouldStop) : decodePng(data, target, shouldStop);
}

QString PictureCheck::checkAsUploaded(const QByteArray& data, const std::function<bool()>& shouldStop)
{
    const Picture picture = decode(data, 0, shouldStop);
    if (picture.profileDropped)
        throw tooComplex();
    return picture.extension;
}

QByteArray PictureCheck::encode(const Picture& picture, int maxSide)
{
    QImage image = picture.image;
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool png = picture.extension == QLatin1String("png");
    if (!image.save(&buffer, png ? "PNG" : "JPEG", png ? -1 : kJpegQuality))
        throw ApiError(Code::Internal, QStringLiteral("图片保存失败"));
    return bytes;
}

} // namespace devserver
