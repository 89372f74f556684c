/*
 * Implements the control base: a selected flag that repaints and signals only when it changes,
 * optional touch margins that grow the hit area, and a front-to-back widget hit test. pointInside
 * serves both QAbstractButton's hitButton, so press tracking uses the grown area, and hitTest,
 * which lets a control with margins answer before its own bounds are checked.
 */
#include "platform/ui/Control.h"

#include "platform/ui/View.h"

namespace platform {

Control::Control(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void Control::setSelected(bool selected)
{
    // Setting the same value returns early, so there is no repaint and no signal.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
    emit selectedChanged(selected);
}

void Control::setEnlargedEdges(const EdgeInsets& edges)
{
    m_edges = edges;
    // The flag is set even for all-zero insets; hitTest then still treats the control as one with
    // margins.
    m_hasEdges = true;
}

QRectF Control::enlargedRect() const
{
    const QRectF bounds(QPointF(0, 0), QSizeF(size()));
    if (!m_hasEdges)
        return bounds;
    // For example, 44 by 44 bounds with every margin 10 give (-10, -10, 64, 64).
    return QRectF(bounds.x() - m_edges.left, bounds.y() - m_edges.top,
                  bounds.width() + m_edges.left + m_edges.right, bounds.height() + m_edges.top + m_edges.bottom);
}

bool Control::pointInside(const QPointF& point) const
{
    const QRectF bounds(QPointF(0, 0), QSizeF(size()));
    const QRectF enlarged = enlargedRect();
    if (enlarged == bounds)
        return bounds.contains(point);
    // A hidden, faded, disabled or pass-through control keeps only its plain bounds.
    const bool answers = isVisible() && alpha(this) > 0 && isEnabled()
        && !testAttribute(Qt::WA_TransparentForMouseEvents);
    if (!answers)
        return bounds.contains(point);
    return enlarged.contains(point);
}

bool Control::hitButton(const QPoint& pos) const
{
    return pointInside(QPointF(pos));
}

// Paints nothing; QAbstractButton declares paintEvent pure virtual, so an override is required.
void Control::paintEvent(QPaintEvent*)
{
}

QWidget* hitTest(QWidget* root, const QPointF& point)
{
    if (!root || !root->isVisible() || root->testAttribute(Qt::WA_TransparentForMouseEvents))
        return nullptr;
    // A control with margins decides by pointInside alone, before the bounds check, so a point
    // outside its bounds can hit it, and its children are never searched.
    if (auto* control = qobject_cast<Control*>(root); control && control->hasEnlargedEdges())
        return control->pointInside(point) ? control : nullptr;
    if (!QRectF(root->rect()).contains(point))
        return nullptr;
    const QObjectList& children = root->children();
    // Children are walked from last to first, front-most first; the point is moved into each
    // child's coordinates by subtracting its position.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* child = qobject_cast<QWidget*>(*it);
        if (!child || child->isWindow())
            continue;
        if (QWidget* hit = hitTest(child, point - QPointF(child->pos())))
            return hit;
    }
    // No child took the point, so the root itself does.
    return root;
}

} // namespace platform
