#pragma once
// The base of the platform's controls: touch tracking (pressed while a
// touch is down = highlighted; clicked = touch-up-inside), a selected
// state, and an optional enlarged touch area. A control with enlarged
// edges answers touches in its bounds grown by them, as long as it is
// visible, not transparent, enabled and accepting touches; the window
// routes such touches to it (see hitTest()).
#include "platform/ui/Geometry.h"

#include <QAbstractButton>

namespace platform {

class Control : public QAbstractButton {
    Q_OBJECT
public:
    explicit Control(QWidget* parent = nullptr);

    bool isHighlighted() const { return isDown(); }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // Margins by which the touch area exceeds the bounds.
    void setEnlargedEdges(const EdgeInsets& edges);
    EdgeInsets enlargedEdges() const { return m_edges; }
    bool hasEnlargedEdges() const { return m_hasEdges; }
    // The bounds grown by the margins when they are set, else the bounds.
    QRectF enlargedRect() const;
    // Whether a touch at the point (in the control's coordinates) belongs
    // to the control.
    bool pointInside(const QPointF& point) const;

signals:
    void selectedChanged(bool selected);

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
    bool m_hasEdges = false;
    EdgeInsets m_edges;
};

// The view that takes a touch at the point (in root's coordinates), the
// way the platform decides it: front-most first, views that let touches
// through skipped, controls with enlarged edges answering for their
// enlarged rectangles.
QWidget* hitTest(QWidget* root, const QPointF& point);

} // namespace platform
