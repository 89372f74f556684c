/*
 * Paints a rounded, bordered rectangle into a device-pixel image at the main screen's scale and
 * wraps it as a platform image.
 */
#include "BLUI/Publish/BLBorderedImage.h"

#include "platform/ui/View.h"

#include <QImage>
#include <QPainter>

namespace BLBorderedImage {

platform::Image image(const QColor& fill, const QColor& border, const QSizeF& size, double cornerRadius,
                      double borderWidth)
{
    const qreal scale = platform::mainScreenScale();
    // expandedTo lifts a zero or negative size to one pixel each way, so the painter never gets an
    // empty image.
    QImage picture((size * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(fill);
    // The pen is centred on the path, so insetting by half its width keeps a 2-point border, inset
    // 1 point, wholly inside the picture.
    const qreal half = borderWidth / 2;
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size).adjusted(half, half, -half, -half), cornerRadius,
                            cornerRadius);
    return platform::Image(picture);
}

} // namespace BLBorderedImage
