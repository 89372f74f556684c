#include "platform/ImageDecoder.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>

namespace platform {

QString ImageDecodeSize::keySuffix() const
{
    if (isWhole())
        return {};
    const char* mode = this->mode == Qt::KeepAspectRatioByExpanding ? "fill" : "fit";
    return QStringLiteral("#%1x%2-%3").arg(pixels.width()).arg(pixels.height()).arg(QLatin1String(mode));
}

QSize ImageDecodeSize::targetFor(const QSize& source) const
{
    if (isWhole() || source.isEmpty())
        return source;
    const QSize target = source.scaled(pixels, mode);
    // Never larger than the picture itself.
    if (target.width() >= source.width() || target.height() >= source.height())
        return source;
    return target.expandedTo(QSize(1, 1));
}

bool ImageDecoder::decodesScaled(const QByteArray& format)
{
    // Other handlers take a scaled size too, but decode the whole picture
    // first all the same.
    return format == "jpeg" || format == "jpg";
}

ImageDecoder::Result ImageDecoder::decode(const QByteArray& data, const ImageDecodeSize& size)
{
    Result result;
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    result.sourceSize = reader.size();
    const qint64 pixels = qint64(result.sourceSize.width()) * result.sourceSize.height();
    const bool scaledWhileDecoding = decodesScaled(reader.format());
    const qint64 limit = scaledWhileDecoding ? kMaxScaledPixels : kMaxWholePixels;
    if (result.sourceSize.isEmpty()) {
        result.error = QStringLiteral("not an image");
        return result;
    }
    if (pixels > limit) {
        result.error = QStringLiteral("image too large");
        return result;
    }
    const QSize target = size.targetFor(result.sourceSize);
    if (target != result.sourceSize && scaledWhileDecoding)
        reader.setScaledSize(target);
    result.image = reader.read();
    if (result.image.isNull()) {
        result.error = QStringLiteral("not an image");
        return result;
    }
    // Only the scaled copy outlives this call.
    if (result.image.size() != target)
        result.image = result.image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return result;
}

} // namespace platform
