/*
 * Forwards the size unchanged to the platform's system font.
 */
#include "BLCore/UIFont+BL.h"

#include "platform/Fonts.h"

namespace BLFont {

QFont fontOfSize(double size)
{
    return platform::systemFont(size);
}

} // namespace BLFont
