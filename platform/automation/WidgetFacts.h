#pragma once
// What the automation channel reads off a widget, the way a user sees it:
// its text, placeholder, image name, selection, whether it is really on
// screen and where, in window points. Knows the platform's widgets and the
// Qt widgets they build on; anything else has no text or image.
#include <QJsonObject>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

namespace platform {

class WidgetFacts {
public:
    // The widget's dynamic class, demangled.
    static QString className(const QObject* object);

    // Label text, button title, field text; "" when none.
    static QString text(const QWidget* widget);
    static QString placeholder(const QWidget* widget);
    // The composing (marked) text of a field; "" when none.
    static QString markedText(const QWidget* widget);
    // The asset name shown: an image view's picture, a button's image or
    // else its background image; "" when none.
    static QString imageName(const QWidget* widget);
    static bool isSelected(const QWidget* widget);

    // Shown with all its parents, in a shown window, not faded out, and
    // not wholly clipped away by its parents.
    static bool isOnScreen(const QWidget* widget);
    // The widget's rectangle in window points.
    static QRect windowRect(const QWidget* widget);
    // The part of it its parents leave visible, in window points.
    static QRect visibleRect(const QWidget* widget);
    // Where a finger taps it: the middle of its visible part, in window
    // points.
    static QPointF touchPoint(const QWidget* widget);

    // The answer of {"cmd": "get"}.
    static QJsonObject describe(const QWidget* widget);
    // The texts of the labels and buttons shown inside the view, top-left
    // first; empty texts left out.
    static QStringList textsInside(const QWidget* view);
};

} // namespace platform
