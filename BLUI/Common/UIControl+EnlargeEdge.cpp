/*
 * Wraps the control's own enlarged-edge support. One size applies the same margin on all four
 * sides, and a null control is ignored or yields an empty QRectF.
 */
#include "BLUI/Common/UIControl+EnlargeEdge.h"

namespace BLControl {

void setEnlargeEdge(platform::Control* control, float size)
{
    setEnlargeEdgeWithTop(control, size, size, size, size);
}

void setEnlargeEdgeWithTop(platform::Control* control, float top, float right, float bottom, float left)
{
    // The arguments arrive as top, right, bottom, left and are handed on as top, left, bottom,
    // right.
    if (control)
        control->setEnlargedEdges({top, left, bottom, right});
}

QRectF enlargedRect(const platform::Control* control)
{
    return control ? control->enlargedRect() : QRectF();
}

} // namespace BLControl
