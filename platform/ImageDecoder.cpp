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
    const qint64 limit = reader.supportsOption(QImageIOHandler::ScaledSize) ? kMaxScaledPixels : kMaxWholePixels;
    if (result.sourceSize.isEmpty()) {
        result.error = QStringLiteral("not an image");
        return result;
    }
    if (pixels > limit) {
        result.error = QStringLiteral("image too large");
        return result;
    }
    const QSize target = size.targetFor(result.sourceSize);
    if (target != result.sourceSize)
        reader.setScaledSize(target);
    result.image = reader.read();
    if (result.image.isNull())
        result.error = QStringLiteral("not an image");
    return result;
}

} // namespace platform
