#pragma once
// Small geometry value types in the platform's shape. Values are points;
// the window draws one point as one pixel.
#include <QMarginsF>
#include <QRectF>

namespace platform {

// Insets in the platform's order: top, left, bottom, right.
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
    bool operator==(const EdgeInsets&) const = default;
};

// The rectangle shrunk by the insets (grown by negative ones).
inline QRectF insetRect(const QRectF& rect, const EdgeInsets& insets)
{
    return rect.adjusted(insets.left, insets.top, -insets.right, -insets.bottom);
}

// Frames are kept in points as doubles; a widget's pixel geometry floors
// the origin and rounds the size, keeping hairlines (0.5) one pixel wide.
QRect pixelRect(const QRectF& frame);

} // namespace platform
