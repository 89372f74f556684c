/*
 * Draws rounded pictures onto transparent ARGB canvases sized in points and scaled to the main
 * screen. imageWithColor fills a rounded rectangle with the colour. circleImage clips to a circle
 * and scales the source to cover it, centred.
 */
#include "BLUI/Common/BLRoundedImage.h"

#include "platform/ui/View.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace BLRoundedImage {

namespace {

QImage transparentCanvas(const QSizeF& size)
{
    // Example: 100 x 40 points at scale 2 gives a 200 x 80 pixel canvas. The scale is at least 1,
    // and each side is at least 1 pixel, so 0.3 points at scale 3 rounds up to 1.
    const int scale = std::max(1, platform::mainScreenScale());
    QImage canvas(std::max(1, int(std::ceil(size.width() * scale))), std::max(1, int(std::ceil(size.height() * scale))),
                  QImage::Format_ARGB32_Premultiplied);
    // With the device pixel ratio set, the painters below work in points rather than pixels.
    canvas.setDevicePixelRatio(scale);
    canvas.fill(Qt::transparent);
    return canvas;
}

} // namespace

QImage imageWithColor(const QColor& color, const QSizeF& size, double cornerRadius)
{
    QImage canvas = transparentCanvas(size);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size), cornerRadius, cornerRadius);
    return canvas;
}

QImage circleImage(const QImage& image, double diameter)
{
    QImage canvas = transparentCanvas(QSizeF(diameter, diameter));
    // A null image yields the empty transparent circle canvas.
    if (image.isNull())
        return canvas;
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, diameter, diameter));
    painter.setClipPath(circle);
    // Fill the circle, cutting what overhangs on the longer side.
    const QSizeF source = image.deviceIndependentSize();
    // Scaling by the shorter side makes the image cover the circle. Example: a 200 x 100 image
    // with diameter 50 gives factor 0.5 and a drawn size of 100 x 50, placed at x -25, so 25
    // points are cut from each side.
    const double factor = diameter / std::min(source.width(), source.height());
    const QSizeF drawn = source * factor;
    painter.drawImage(QRectF(QPointF((diameter - drawn.width()) / 2, (diameter - drawn.height()) / 2), drawn), image);
    return canvas;
}

} // namespace BLRoundedImage
