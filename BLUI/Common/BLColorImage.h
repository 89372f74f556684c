#pragma once
// A plain colour as a picture: the background of a button in one of its
// states, which the button stretches to its size.
//
//   button->setBackgroundImage(BLColorImage::onePixel(BLColors::kTheme), platform::Button::Normal);
#include "platform/ui/Image.h"

#include <QColor>

namespace BLColorImage {

// One pixel of the colour.
platform::Image onePixel(const QColor& color);

} // namespace BLColorImage
