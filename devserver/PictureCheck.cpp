#include "devserver/PictureCheck.h"

#include "devserver/ApiError.h"
#include "imageformat/JpegDecoder.h"
#include "imageformat/JpegScans.h"
#include "imageformat/PngInflation.h"

#include <QBuffer>
#include <QImageReader>

namespace devserver {

namespace {

constexpr int kJpegQuality = 85;

ApiError notAPicture()
{
    return ApiError(Code::UnsupportedMedia, QStringLiteral("只支持JPEG或PNG图片"));
}

// Far more work to decode than its pixels need: scans beyond the limit, a
// coefficient buffer too large, or compressed data past the picture.
ApiError tooComplex()
{
    return ApiError(Code::TooLarge, QStringLiteral("图片过于复杂，请换一张图片"));
}

// The format the first bytes name; empty for any other.
QByteArray formatOf(const QByteArray& data)
{
    if (data.startsWith(QByteArray::fromHex("ffd8ff")))
        return "jpeg";
    if (data.startsWith(QByteArray::fromHex("89504e470d0a1a0a")))
        return "png";
    return {};
}

// Refuses bytes that are empty, too many or not a JPEG or PNG by their
// first bytes, then opens them for reading as that kind.
void openPicture(QImageReader& reader, QBuffer& buffer, const QByteArray& data)
{
    if (data.isEmpty())
        throw ApiError(Code::BadInput, QStringLiteral("图片为空"));
    if (data.size() > PictureCheck::kMaxBytes)
        throw ApiError(Code::TooLarge, QStringLiteral("图片不能超过5MB"));
    const QByteArray format = formatOf(data);
    if (format.isEmpty())
        throw notAPicture();
    // Quick refusals, before the header is read: the scans the markers show
    // (the decoder counts them again), the text a PNG's header inflates.
    if (format == "jpeg"
        && imageformat::countJpegScans(data.constData(), std::size_t(data.size()), PictureCheck::kMaxJpegScans).scans
            > PictureCheck::kMaxJpegScans)
        throw tooComplex();
    if (format == "png" && !imageformat::PngInflation::metadataIsBounded(data))
        throw tooComplex();
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    reader.setFormat(format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
}

// The size the header gives, refused when there is none or it is over the
// limits; no pixel is read.
QSize checkedHeaderSize(QImageReader& reader)
{
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        throw notAPicture();
    if (size.width() > PictureCheck::kMaxSide || size.height() > PictureCheck::kMaxSide
        || qint64(size.width()) * size.height() > PictureCheck::kMaxPixels)
        throw ApiError(Code::TooLarge, QStringLiteral("图片尺寸不能超过%1×%1").arg(PictureCheck::kMaxSide));
    return size;
}

} // namespace

QSize PictureCheck::headerSize(const QByteArray& data)
{
    QBuffer buffer;
    QImageReader reader;
    openPicture(reader, buffer, data);
    return checkedHeaderSize(reader);
}

// By libjpeg, which counts the scans as it reads them and stops past the
// limit, however the bytes hide them from the markers' walk.
QImage PictureCheck::decodeJpeg(const QByteArray& data, const QSize& target, QImageIOHandler::Transformations turn)
{
    imageformat::JpegDecoder::Limits limits;
    limits.maxScans = kMaxJpegScans;
    limits.maxPixels = kMaxPixels;
    const auto decoded = imageformat::JpegDecoder::decode(data, target, limits);
    using Failure = imageformat::JpegDecoder::Failure;
    if (decoded.failure == Failure::TooManyScans || decoded.failure == Failure::TooLarge)
        throw tooComplex();
    if (decoded.image.isNull())
        throw notAPicture();
    QImage image = decoded.image;
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return imageformat::JpegDecoder::oriented(image, turn);
}

PictureCheck::Picture PictureCheck::decode(const QByteArray& data, int maxSide)
{
    QBuffer buffer;
    QImageReader reader;
    openPicture(reader, buffer, data);
    const QSize size = checkedHeaderSize(reader);
    // Scaled while it is read: a large avatar is never held at its full size.
    QSize target = size;
    if (maxSide > 0 && (size.width() > maxSide || size.height() > maxSide))
        target = size.scaled(maxSide, maxSide, Qt::KeepAspectRatio);
    if (reader.format() == "jpeg")
        return {decodeJpeg(data, target, reader.transformation()), QStringLiteral("jpg")};
    if (!imageformat::PngInflation::rowsAreBounded(data))
        throw tooComplex();
    if (target != size)
        reader.setScaledSize(target);
    Picture picture{reader.read(), QStringLiteral("png")};
    if (picture.image.isNull())
        throw notAPicture();
    return picture;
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
