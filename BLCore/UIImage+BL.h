#pragma once
// Image helpers: JPEG bytes, plain-colour images, resizing, and the resolution-
// independent resource files of the frame animations. Images carry their
// scale as the device pixel ratio; sizes are in points.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>

namespace BLImage {

enum class InterpolationQuality { Default, None, Low, Medium, High };

// The JPEG bytes of the image at the quality (0 to 100); empty for a null
// image or when it cannot be encoded.
QByteArray jpegData(const QImage& image, int quality);

// An image of the size (scale 1) filled with the colour.
QImage imageWithColor(const QColor& color, const QSizeF& size);

// The image redrawn at the new size in points, at its own scale (at least
// 1), upright. (Images read here are already upright: the reader applies
// the file's orientation.)
QImage resizedImage(const QImage& image, const QSizeF& newSize, InterpolationQuality quality);

// Content mode 1 scales to fit the bounds, 2 to fill them; any other mode
// throws std::invalid_argument("Unsupported content mode: <mode>").
QImage resizedImageWithContentMode(const QImage& image, long contentMode, const QSizeF& bounds,
                                   InterpolationQuality quality);

// The resource "<name>@<scale>x.png" of the assets folder at the screen's
// scale (on a screen of scale 3 without such a file, the @2x file); a
// drawing "<name>.svg" serves as well. Null when none exists. Not cached.
QImage imageWithContentsOfResolutionIndependentFile(const QString& name);
// The same, drawn at the given scale (Assets::renderScale(), which asks the
// window system and so must be read on the main thread); safe on any
// thread.
QImage imageWithContentsOfResolutionIndependentFile(const QString& name, int renderScale);

} // namespace BLImage
