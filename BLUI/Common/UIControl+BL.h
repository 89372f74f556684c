#pragma once
// One touch handler per control: a later call replaces the earlier handler;
// the handler runs on every touch-up-inside with the control.
#include "platform/ui/Control.h"

#include <functional>

namespace BLControl {

void addActionHandler(platform::Control* control, std::function<void(platform::Control*)> handler);

} // namespace BLControl
