#pragma once
// The width of the feed's drawn decorations (the backdrop, the header's
// strip and the refresh drawing): 414 points on screens 736 points high,
// 375 on every other screen, whatever its width.
#include "BLUI/Common/BLScreenSize.h"

namespace BLDiscoveryDecoration {

inline double width()
{
    return BLScreenSize::current() == BLScreenSize::Kind::H736 ? 414 : 375;
}

} // namespace BLDiscoveryDecoration
