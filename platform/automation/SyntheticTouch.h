#pragma once
// A finger on the window, made of mouse input handed to Qt as if it came
// from the window system: it goes through the same hit testing, grabbing,
// gesture recognition and kinetic scrolling as a user's touch. Points are
// in window points. Main thread only.
#include <QEvent>
#include <QList>
#include <QPointF>
#include <QString>

#include <functional>

class QWidget;

namespace platform {

class SyntheticTouch {
public:
    // Why a finger at the widget's touch point would not reach it (not on
    // screen, covered by another view), or "" when it would.
    static QString obstruction(const QWidget* widget);
    // The same for a finger at a point of the widget (its own points).
    static QString obstruction(const QWidget* widget, const QPointF& point);

    // One touch event: MouseButtonPress, MouseMove or MouseButtonRelease.
    static void send(QWidget* window, QEvent::Type type, const QPointF& point);
    // Presses and lifts the finger `count` times in a row.
    static void tap(QWidget* window, const QPointF& point, int count = 1);

    // A press, a hold or a straight drag over `ms`, then the lift, played
    // on timers; `done` runs once the finger is up (false when the window
    // went first). The finger always lifts, whoever asked for it.
    static void hold(QWidget* window, const QPointF& point, int ms, std::function<void(bool)> done);
    static void drag(QWidget* window, const QPointF& from, const QPointF& to, int ms, std::function<void(bool)> done);
};

} // namespace platform
