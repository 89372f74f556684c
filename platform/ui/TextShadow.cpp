#include "platform/ui/TextShadow.h"

#include <QCache>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

// One pass of a box blur over a plane of coverage values, along its rows
// (step 1) or its columns (step = width); `line` is scratch space.
void boxBlur(std::vector<quint8>& plane, int width, int height, int radius, bool alongRows,
             std::vector<quint8>& line)
{
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    const size_t step = alongRows ? 1 : size_t(width);
    const int span = 2 * radius + 1;
    line.resize(size_t(length));
    for (int l = 0; l < lines; ++l) {
        quint8* first = plane.data() + (alongRows ? size_t(l) * size_t(width) : size_t(l));
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = first[size_t(i) * step];
        int sum = 0;
        for (int i = 0; i < std::min(radius, length); ++i)
            sum += line[size_t(i)];
        for (int i = 0; i < length; ++i) {
            if (i + radius < length)
                sum += line[size_t(i + radius)];
            first[size_t(i) * step] = quint8((sum + span / 2) / span);
            if (i - radius >= 0)
                sum -= line[size_t(i - radius)];
        }
    }
}

// The shadows drawn lately, shared by every label: the rows of a list that
// move on by one line each take the picture another row had. Bounded by
// bytes.
QCache<QString, QImage>& recentShadows()
{
    constexpr qsizetype kBytes = 4 * 1024 * 1024;
    static QCache<QString, QImage> cache(kBytes);
    return cache;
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
    }
    // The glyphs' coverage, blurred: three box passes come close to the
    // platform's Gaussian blur, whose deviation is half the radius.
    const int width = image.width();
    const int height = image.height();
    std::vector<quint8> coverage(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            coverage[size_t(y) * size_t(width) + size_t(x)] = quint8(qAlpha(row[x]));
    }
    const double sigma = m_blurRadius * ratio / 2;
    const int box = int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    if (box > 0) {
        std::vector<quint8> line;
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(coverage, width, height, box, true, line);
            boxBlur(coverage, width, height, box, false, line);
        }
    }
    // In the shadow's colour.
    const QRgb colour = m_color.rgba();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int alpha = coverage[size_t(y) * size_t(width) + size_t(x)] * qAlpha(colour) / 255;
            row[x] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha));
        }
    }
    return image;
}

void TextShadow::draw(QPainter& painter, const QSize& size, qreal ratio, const QString& key,
                      const std::function<void(QPainter&)>& drawGlyphs) const
{
    if (isNull() || size.isEmpty())
        return;
    const QString shadowKey = key + QChar(0)
        + QStringLiteral("%1 %2 %3").arg(m_color.rgba()).arg(m_blurRadius).arg(ratio);
    if (m_cached.isNull() || m_cachedKey != shadowKey) {
        if (const QImage* recent = recentShadows().object(shadowKey)) {
            m_cached = *recent;
        } else {
            m_cached = render(size, ratio, drawGlyphs);
            recentShadows().insert(shadowKey, new QImage(m_cached), qsizetype(m_cached.sizeInBytes()));
        }
        m_cachedKey = shadowKey;
    }
    painter.drawImage(m_offset, m_cached);
}

} // namespace platform
