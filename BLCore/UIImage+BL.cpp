/*
 * Images are encoded through an in-memory buffer, created by filling, and resized by painting into
 * a new premultiplied ARGB image whose pixel size is the point size times the source's scale. The
 * content-mode resize only works out a target point size and hands it to resizedImage. The file
 * loader picks a path through platform::Assets and leaves decoding to it.
 */
#include "BLCore/UIImage+BL.h"

#include "platform/Assets.h"
#include "platform/DeviceFacts.h"

#include <QBuffer>
#include <QPainter>

#include <cmath>
#include <stdexcept>

namespace BLImage {

QByteArray jpegData(const QImage& image, int quality)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    // The buffer writes straight into bytes, which is returned only when the encoder reports
    // success.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", quality))
        return {};
    return bytes;
}

QImage imageWithColor(const QColor& color, const QSizeF& size)
{
    // Each side is rounded and kept at one pixel or more: 0.4 × 10 gives 1 × 10.
    const QSize pixels(std::max(1, int(std::lround(size.width()))), std::max(1, int(std::lround(size.height()))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

QImage resizedImage(const QImage& image, const QSizeF& newSize, InterpolationQuality quality)
{
    if (image.isNull() || newSize.isEmpty())
        return {};
    // A ratio below 1 counts as 1. For example an image of ratio 2 resized to 50 × 30 points
    // becomes 100 × 60 pixels with ratio 2.
    const double scale = std::max(1.0, image.devicePixelRatio());
    const QSize pixels(int(std::lround(newSize.width() * scale)), int(std::lround(newSize.height() * scale)));
    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are not initialized, and the source is composited over them, so the
    // image is cleared first.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // Smoothing is on for Default, Medium and High.
    const bool smooth = quality != InterpolationQuality::None && quality != InterpolationQuality::Low;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    QImage source = image;
    source.setDevicePixelRatio(1);
    painter.drawImage(QRect(QPoint(0, 0), pixels), source);
    painter.end();
    result.setDevicePixelRatio(scale);
    return result;
}

QImage resizedImageWithContentMode(const QImage& image, long contentMode, const QSizeF& bounds,
                                   InterpolationQuality quality)
{
    const QSizeF size = QSizeF(image.size()) / std::max(1.0, image.devicePixelRatio());
    // The mode is checked before the empty-size test, so a wrong mode throws even for a null
    // image.
    if (contentMode != 1 && contentMode != 2)
        throw std::invalid_argument("Unsupported content mode: " + std::to_string(contentMode));
    if (size.isEmpty())
        return {};
    const double horizontal = bounds.width() / size.width();
    const double vertical = bounds.height() / size.height();
    // For example a 200 × 100 point image in 100 × 100 bounds: fit (1) takes 0.5 and gives 100 ×
    // 50, while fill (2) takes 1 and gives 200 × 100.
    const double ratio = contentMode == 1 ? std::min(horizontal, vertical) : std::max(horizontal, vertical);
    return resizedImage(image, QSizeF(std::round(size.width() * ratio), std::round(size.height() * ratio)), quality);
}

QImage imageWithContentsOfResolutionIndependentFile(const QString& name)
{
    return imageWithContentsOfResolutionIndependentFile(
        name, platform::Assets::renderScale(platform::DeviceFacts::screen().scale));
}

QImage imageWithContentsOfResolutionIndependentFile(const QString& name, int renderScale)
{
    const int scale = platform::DeviceFacts::screen().scale;
    QString path = platform::Assets::pathForFile(QStringLiteral("%1@%2x.png").arg(name).arg(scale));
    if (path.isEmpty() && scale == 3)
        path = platform::Assets::pathForFile(name + QStringLiteral("@2x.png"));
    if (path.isEmpty())
        path = platform::Assets::pathForFile(name + QStringLiteral(".svg"));
    return platform::Assets::loadFile(path, renderScale);
}

} // namespace BLImage
