#pragma once
// The system font by point size (points are pixels at the window's scale).
#include <QFont>

namespace BLFont {

QFont fontOfSize(double size);

} // namespace BLFont
