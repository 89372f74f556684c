#pragma once
// An enlarged touch area for a control: it also takes touches this far
// outside its bounds, on each side (while visible, opaque, enabled and
// accepting touches). Margins of 0 leave the control as it was.
#include "platform/ui/Control.h"

namespace BLControl {

void setEnlargeEdge(platform::Control* control, float size);
void setEnlargeEdgeWithTop(platform::Control* control, float top, float right, float bottom, float left);
// The bounds grown by the margins when they are set, else the bounds.
QRectF enlargedRect(const platform::Control* control);

} // namespace BLControl
