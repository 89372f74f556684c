/*
 * Loads named images through Assets with a process-wide cache, computes point sizes and cap
 * margins for stretchable drawing, and draws an image whole, through a scaled copy kept per device
 * size, or as a nine-part border pixmap. Copies of one Image share a single ScaledCopy, so a scale
 * done through any copy is reused by all and counted once.
 */
#include "platform/ui/Image.h"

#include "platform/Assets.h"
#include "platform/ui/View.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <qdrawutil.h>

#include <algorithm>

#include <spdlog/spdlog.h>

namespace platform {

namespace {
constexpr double kPlaceholderSide = 20;
}

Image::Image(QImage image, QString name)
    : m_image(std::move(image))
    , m_name(std::move(name))
{
}

Image Image::named(const QString& name)
{
    if (name.isEmpty())
        return {};
    // Main thread only, like every view. The folder and the scale are part
    // of the key because tests switch them.
    static QHash<QString, Image> cache;
    // The cache key joins folder, render scale and name; misses are cached too, so each missing
    // name is warned about once per key.
    const int scale = Assets::renderScale(mainScreenScale());
    const QString key = Assets::directory() + QLatin1Char('|') + QString::number(scale) + QLatin1Char('|') + name;
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    Image image(Assets::imageNamed(name, scale), name);
    if (image.m_image.isNull()) {
        image.m_placeholder = true;
        spdlog::warn("【图片】missing image \"{}\" in {}", name.toStdString(), Assets::directory().toStdString());
    }
    cache.insert(key, image);
    return image;
}

QSizeF Image::size() const
{
    if (m_placeholder)
        return QSizeF(kPlaceholderSide, kPlaceholderSide);
    if (m_image.isNull())
        return {};
    // Points are pixels over the device pixel ratio: 88 by 88 pixels at ratio 2 give 44 by 44
    // points.
    return QSizeF(m_image.size()) / m_image.devicePixelRatio();
}

Image Image::stretchableImage(int leftCapWidth, int topCapHeight) const
{
    Image stretched = *this;
    if (m_image.isNull())
        return stretched;
    const QSizeF points = size();
    const double pixel = 1.0 / m_image.devicePixelRatio();
    // For a 30 by 20 point image at ratio 2 with caps 10 and 5, the pixel is 0.5 point, so the
    // right cap is 19.5 and the bottom 14.5, leaving a one-pixel middle.
    const double left = std::clamp(double(leftCapWidth), 0.0, points.width());
    const double top = std::clamp(double(topCapHeight), 0.0, points.height());
    stretched.m_caps = QMarginsF(left, top, std::max(0.0, points.width() - left - pixel),
                                 std::max(0.0, points.height() - top - pixel));
    return stretched;
}

Image Image::resizableImageWithCapInsets(const EdgeInsets& capInsets) const
{
    Image resizable = *this;
    if (m_image.isNull())
        return resizable;
    const QSizeF points = size();
    const double left = std::clamp(capInsets.left, 0.0, points.width());
    const double top = std::clamp(capInsets.top, 0.0, points.height());
    // The right and bottom caps are held to what the left and top caps leave of the image.
    resizable.m_caps = QMarginsF(left, top, std::clamp(capInsets.right, 0.0, points.width() - left),
                                 std::clamp(capInsets.bottom, 0.0, points.height() - top));
    return resizable;
}

void Image::draw(QPainter& painter, const QRectF& target) const
{
    if (target.isEmpty())
        return;
    if (m_placeholder) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(target, QColor(0xD8, 0xD8, 0xD8));
        painter.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1));
        // The outline is inset half a point so the one-point pen lies inside the target.
        painter.drawRect(target.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.drawLine(target.topLeft(), target.bottomRight());
        painter.drawLine(target.topRight(), target.bottomLeft());
        painter.restore();
        return;
    }
    if (m_image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // All-zero caps mean the image is drawn whole.
    if (m_caps.isNull()) {
        const QTransform& device = painter.deviceTransform();
        const QRectF pixels = device.mapRect(target);
        const QSize pixelSize = pixels.size().toSize();
        // Under a rotation or at the image's own size, the painter draws it
        // as it is; otherwise the scaled copy is blitted pixel for pixel.
        if (device.type() > QTransform::TxScale || pixelSize == m_image.size() || pixelSize.isEmpty())
            painter.drawImage(target, m_image);
        else
            painter.drawImage(target, scaledFor(pixelSize, pixels.width() / target.width()));
    } else {
        const QPixmap pixmap = QPixmap::fromImage(m_image);
        const double ratio = m_image.devicePixelRatio();
        // Target margins are in points and source margins in image pixels, so the caps are
        // multiplied by the ratio for the source.
        qDrawBorderPixmap(&painter, target.toRect(), m_caps.toMargins(), pixmap, pixmap.rect(),
                          (m_caps * ratio).toMargins(), QTileRules());
    }
    painter.restore();
}

const QImage& Image::scaledFor(const QSize& pixels, qreal ratio) const
{
    ScaledCopy& copy = *m_scaled;
    // The image is rescaled only when the pixel size or ratio changes, and each rescale is counted
    // for scaleCount.
    if (copy.image.size() != pixels || copy.image.devicePixelRatio() != ratio) {
        copy.image = m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        copy.image.setDevicePixelRatio(ratio);
        ++copy.count;
    }
    return copy.image;
}

int Image::scaleCount() const
{
    return m_scaled->count;
}

} // namespace platform
