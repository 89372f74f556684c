/*
 * Maps the main screen's height in points to one of four layout kinds by exact comparison.
 */
#include "BLUI/Common/BLScreenSize.h"

#include "platform/ui/View.h"

namespace BLScreenSize {

Kind kindOf(double height)
{
    if (height == 480)
        return Kind::H480;
    if (height == 568)
        return Kind::H568;
    if (height == 736)
        return Kind::H736;
    // Any other height, for example 812, falls back to H667.
    return Kind::H667;
}

Kind current()
{
    return kindOf(platform::mainScreenBounds().height());
}

bool isShort(Kind kind)
{
    return kind == Kind::H480 || kind == Kind::H568;
}

bool isShort()
{
    return isShort(current());
}

} // namespace BLScreenSize
