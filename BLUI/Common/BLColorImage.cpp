/*
 * Wraps the core helper's one-pixel image of the colour as a platform image.
 */
#include "BLUI/Common/BLColorImage.h"

#include "BLCore/UIImage+BL.h"

namespace BLColorImage {

platform::Image onePixel(const QColor& color)
{
    return platform::Image(BLImage::imageWithColor(color, QSizeF(1, 1)));
}

} // namespace BLColorImage
