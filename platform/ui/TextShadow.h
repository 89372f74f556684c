#pragma once
// The shadow a label casts under its text, as the platform draws it: the
// glyphs' shape in the shadow's colour, moved by an offset and blurred by a
// radius (points). Labels keep one and draw it before their text:
//
//     label->setShadow(platform::TextShadow(QColor(0, 0, 0, 128), QPointF(0, 1), 2));
//
// The blurred picture is kept while the label's text, font and size stay
// the same, so repainting a label costs one image draw, and the last few
// pictures are shared by all labels. Main thread only.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>

#include <functional>

class QPainter;

namespace platform {

class TextShadow {
public:
    // No shadow.
    TextShadow() = default;
    TextShadow(const QColor& color, const QPointF& offset, double blurRadius);

    bool isNull() const { return !m_color.isValid() || m_color.alpha() == 0; }
    QColor color() const { return m_color; }
    QPointF offset() const { return m_offset; }
    double blurRadius() const { return m_blurRadius; }
    bool operator==(const TextShadow& other) const;

    // Draws the shadow of what drawGlyphs paints on a widget of the size
    // (points) shown at the ratio; `key` names the picture drawn, which is
    // made again only when the key changes.
    void draw(QPainter& painter, const QSize& size, qreal ratio, const QString& key,
              const std::function<void(QPainter&)>& drawGlyphs) const;

private:
    QImage render(const QSize& size, qreal ratio, const std::function<void(QPainter&)>& drawGlyphs) const;

    QColor m_color;
    QPointF m_offset;
    double m_blurRadius = 0;
    mutable QString m_cachedKey;
    mutable QImage m_cached;
};

} // namespace platform
