#pragma once
// What the upcoming-lives and resident-host lists share: their table under
// the screen's own bar, and the round avatar at the left of their rows.
#include "BLUI/Common/BLViewController.h"
#include "platform/ui/ImageView.h"

#include <functional>

namespace BLDiscoveryPagedList {

// The screen's plain table from the top of its view, its rows starting
// below the 64-point bar and scrolling under it; the animated refresh
// header runs pullDown, the standard footer pullUp, each only while the
// screen exists.
void setupTable(BLViewController* screen, std::function<void()> pullDown, std::function<void()> pullUp);

// A 56-point round avatar, 12 from the cell's left edge and centred
// vertically, in the cell's content view.
platform::ImageView* addRoundAvatar(QWidget* contentView);

} // namespace BLDiscoveryPagedList
