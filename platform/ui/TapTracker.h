#pragma once
// Tells a tap from a drag for the cells of tables and collections: a press,
// then a release inside the widget, without moving further than the slop
// in between, and without a gesture recogniser around it taking the press.
#include "platform/ui/GestureRecognizer.h"

#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

namespace platform {

class TapTracker {
public:
    static constexpr double kSlop = 10;

    // True when the press starts tracking (left button only).
    bool press(const QMouseEvent* event)
    {
        if (event->button() != Qt::LeftButton)
            return false;
        m_pressed = true;
        m_at = event->position();
        return true;
    }
    // True when the press has just become a drag.
    bool move(const QMouseEvent* event)
    {
        if (!m_pressed || (event->position() - m_at).manhattanLength() <= kSlop)
            return false;
        m_pressed = false;
        return true;
    }
    // True when the release ends a tap on the widget.
    bool release(const QMouseEvent* event, const QWidget* widget)
    {
        const bool tap = m_pressed && widget->rect().contains(event->position().toPoint())
            && !GestureRecognizer::isPressClaimed(widget);
        m_pressed = false;
        return tap;
    }
    bool isPressed() const { return m_pressed; }

private:
    bool m_pressed = false;
    QPointF m_at;
};

} // namespace platform
