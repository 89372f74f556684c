#include "devserver/PictureCheck.h"

#include "devserver/ApiError.h"

#include <QBuffer>
#include <QImageReader>

namespace devserver {

namespace {

constexpr int kJpegQuality = 85;

ApiError notAPicture()
{
    return ApiError(Code::UnsupportedMedia, QStringLiteral("只支持JPEG或PNG图片"));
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

} // namespace

PictureCheck::Picture PictureCheck::decode(const QByteArray& data)
{
    if (data.isEmpty())
        throw ApiError(Code::BadInput, QStringLiteral("图片为空"));
    if (data.size() > kMaxBytes)
        throw ApiError(Code::TooLarge, QStringLiteral("图片不能超过5MB"));
    const QByteArray format = formatOf(data);
    if (format.isEmpty())
        throw notAPicture();
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        throw notAPicture();
    if (size.width() > kMaxSide || size.height() > kMaxSide || qint64(size.width()) * size.height() > kMaxPixels)
        throw ApiError(Code::TooLarge, QStringLiteral("图片尺寸不能超过%1×%1").arg(kMaxSide));
    Picture picture{reader.read(), format == "png" ? QStringLiteral("png") : QStringLiteral("jpg")};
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
