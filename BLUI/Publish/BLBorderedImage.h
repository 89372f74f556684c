#pragma once
// A rounded rectangle of one fill colour inside a thin border, at the
// screen's scale: the background of the platform's buttons, which draw no
// border of their own (the price picker's presets, the invite list's
// state buttons).
#include "platform/ui/Image.h"

#include <QColor>
#include <QSizeF>

namespace BLBorderedImage {

platform::Image image(const QColor& fill, const QColor& border, const QSizeF& size, double cornerRadius,
                      double borderWidth);

} // namespace BLBorderedImage
