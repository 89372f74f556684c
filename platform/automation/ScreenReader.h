#pragma once
// Reads the key window the way the automation channel names things: the
// screen the user sees (presented over pushed over tab), its navigation
// stack, and widgets found by object name, searched in the top screen's
// view tree and then in whatever lies above it in the window (alerts,
// sheets, the progress indicator, toasts), front first. Widgets on screen
// come before hidden ones of the same name (cells waiting for reuse,
// screens under the top one), so index 0 is the one a user would mean.
#include <QJsonObject>
#include <QList>
#include <QString>

class QWidget;

namespace platform {

class ChoicePrompt;
class ViewController;
class Window;

class ScreenReader {
public:
    // The key window, or null.
    static Window* window();

    // The answer of {"cmd": "top"}: screen, stack, root, tab.
    static QJsonObject top(Window* window);
    // The controller whose screen the user sees.
    static ViewController* visibleScreen(Window* window);
    // Whether that screen is still sliding in or out: a finger waits for
    // it to settle, as a user does.
    static bool isScreenMoving(Window* window);

    // Every widget of the name, in search order.
    static QList<QWidget*> widgetsNamed(Window* window, const QString& name);
    // The one at the index in search order, or null.
    static QWidget* widgetNamed(Window* window, const QString& name, int index = 0);
    // Whether some widget of the name is on screen.
    static bool isNameOnScreen(Window* window, const QString& name);

    // The front alert or action sheet that is shown, or null.
    static ChoicePrompt* frontPrompt(Window* window);

private:
    // The roots of the search, in order.
    static QList<QWidget*> searchRoots(Window* window);
};

} // namespace platform
