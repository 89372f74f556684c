#include "platform/ui/TextShadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

// One pass of a box blur along rows (or columns) of premultiplied pixels.
void boxBlur(QImage& image, int radius, bool alongRows)
{
    const int width = image.width();
    const int height = image.height();
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    const int span = 2 * radius + 1;
    std::vector<QRgb> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto pixel = [&](int i) -> QRgb& {
            return alongRows ? reinterpret_cast<QRgb*>(image.scanLine(l))[i]
                             : reinterpret_cast<QRgb*>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = pixel(i);
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= length)
                return;
            const QRgb p = line[size_t(i)];
            sum[0] += sign * qAlpha(p);
            sum[1] += sign * qRed(p);
            sum[2] += sign * qGreen(p);
            sum[3] += sign * qBlue(p);
        };
        for (int i = -radius; i < radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            add(i + radius, 1);
            const int half = span / 2;
            pixel(i) = qRgba((sum[1] + half) / span, (sum[2] + half) / span, (sum[3] + half) / span,
                             (sum[0] + half) / span);
            add(i - radius, -1);
        }
    }
}

} // namespace

TextShadow::TextShadow(const QColor& color, const QPointF& offset, double blurRadius)
    : m_color(color), m_offset(offset), m_blurRadius(std::max(0.0, blurRadius))
{
}

bool TextShadow::operator==(const TextShadow& other) const
{
    return m_color == other.m_color && m_offset == other.m_offset && m_blurRadius == other.m_blurRadius;
}

QImage TextShadow::render(const QSize& size, qreal ratio, const std::function<void(QPainter&)>& drawGlyphs) const
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        drawGlyphs(painter);
        // The glyphs' coverage, in the shadow's colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), m_color);
    }
    // Three box passes come close to the platform's Gaussian blur, whose
    // deviation is half the radius.
    const double sigma = m_blurRadius * ratio / 2;
    const int box = int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    if (box > 0) {
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(image, box, true);
            boxBlur(image, box, false);
        }
    }
    return image;
}

void TextShadow::draw(QPainter& painter, const QSize& size, qreal ratio, const QString& key,
                      const std::function<void(QPainter&)>& drawGlyphs) const
{
    if (isNull() || size.isEmpty())
        return;
    if (m_cached.isNull() || m_cachedKey != key) {
        m_cached = render(size, ratio, drawGlyphs);
        m_cachedKey = key;
    }
    painter.drawImage(m_offset, m_cached);
}

} // namespace platform
