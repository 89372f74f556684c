#pragma once
// Pictures with round corners for the login pages' buttons, which the
// platform's buttons do not clip: a plain-colour pill as a button
// background, and a picked photo as a round avatar.
#include <QColor>
#include <QImage>
#include <QSizeF>

namespace BLRoundedImage {

// The size filled with the colour, its corners rounded by the radius, at
// the screen's scale.
QImage imageWithColor(const QColor& color, const QSizeF& size, double cornerRadius);

// The image scaled to fill a circle of the diameter (its centre kept),
// transparent outside the circle, at the screen's scale.
QImage circleImage(const QImage& image, double diameter);

} // namespace BLRoundedImage
