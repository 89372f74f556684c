#pragma once
// An image of the interface: pixels plus the name it was loaded by, so that
// views and tests can tell which picture is shown. Named images come from
// the assets folder at the screen's scale and are cached by name; a name
// that is not found gives a placeholder image (drawn as a neutral box) and
// is logged once.
#include "platform/ui/Geometry.h"

#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;

namespace platform {

class Image {
public:
    Image() = default;
    explicit Image(QImage image, QString name = {});

    // The application's image of that name, or a placeholder.
    static Image named(const QString& name);

    bool isNull() const { return m_image.isNull() && !m_placeholder; }
    bool isPlaceholder() const { return m_placeholder; }
    const QString& name() const { return m_name; }
    const QImage& image() const { return m_image; }
    // Size in points.
    QSizeF size() const;

    // The image with its edges kept and only its middle stretched when drawn
    // larger, the platform's stretchable form: caps in points from the left
    // and the top; the right and bottom caps are what is left past a middle
    // of one pixel.
    Image stretchableImage(int leftCapWidth, int topCapHeight) const;
    // The same with each cap given, in points (the platform's resizable
    // form): the edges keep their size, the middle stretches.
    Image resizableImageWithCapInsets(const EdgeInsets& capInsets) const;
    // The caps in points; all zero for an image drawn whole.
    QMarginsF capInsets() const { return m_caps; }

    // Draws the image (or the placeholder) into the rectangle. An image
    // drawn whole at another size than its own is smooth-scaled once for
    // the size it is shown at on the device and kept until that changes.
    void draw(QPainter& painter, const QRectF& target) const;
    // How many times the image was scaled for drawing (copies share it).
    int scaleCount() const;

private:
    struct ScaledCopy {
        QImage image;
        int count = 0;
    };
    const QImage& scaledFor(const QSize& pixels, qreal ratio) const;

    QImage m_image;
    QString m_name;
    bool m_placeholder = false;
    QMarginsF m_caps;
    // Shared by the copies of this image, which show the same pixels.
    std::shared_ptr<ScaledCopy> m_scaled = std::make_shared<ScaledCopy>();
};

} // namespace platform
