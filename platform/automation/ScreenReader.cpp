/*
 * Finds what the user sees in the key window by walking its view controllers and widgets.
 * shownInside follows navigation tops and tab selections down to the innermost controller. The
 * widget searches walk each search root's subtree with later children first and then move matches
 * that are on screen ahead of hidden ones. Each walk down controllers stops after 32 steps.
 */
#include "platform/automation/ScreenReader.h"

#include "platform/automation/WidgetFacts.h"
#include "platform/ui/Application.h"
#include "platform/ui/ChoicePrompt.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <QJsonArray>

#include <algorithm>

namespace platform {

namespace {

// The controller shown inside a container, followed down through
// navigation stacks and tab bar controllers.
ViewController* shownInside(ViewController* controller)
{
    // The cap of 32 steps keeps a chain of controllers that leads back on itself from looping
    // forever.
    for (int depth = 0; controller && depth < 32; ++depth) {
        ViewController* inner = nullptr;
        if (auto* navigation = qobject_cast<NavigationController*>(controller))
            inner = navigation->topViewController();
        else if (auto* tabs = qobject_cast<TabBarController*>(controller))
            inner = tabs->selectedViewController();
        // A controller that is neither container, or a container showing nothing, ends the walk
        // and is the answer.
        if (!inner)
            break;
        controller = inner;
    }
    return controller;
}

TabBarController* firstTabBarController(ViewController* controller)
{
    // Goes down through navigation tops only; the first tab bar controller met is returned, and
    // any other controller stops the search with null.
    for (int depth = 0; controller && depth < 32; ++depth) {
        if (auto* tabs = qobject_cast<TabBarController*>(controller))
            return tabs;
        if (auto* navigation = qobject_cast<NavigationController*>(controller))
            controller = navigation->topViewController();
        else
            break;
    }
    return nullptr;
}

// The widget and everything inside it, front first, each parent before
// its children.
void collectFrontFirst(QWidget* widget, QList<QWidget*>* out)
{
    // The parent goes first, then its children from last to first, since later children are drawn
    // on top in Qt. A child that is its own window is skipped.
    out->append(widget);
    const QObjectList& children = widget->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (auto* child = qobject_cast<QWidget*>(*it); child && !child->isWindow())
            collectFrontFirst(child, out);
    }
}

} // namespace

Window* ScreenReader::window()
{
    return Application::shared().keyWindow();
}

ViewController* ScreenReader::visibleScreen(Window* window)
{
    // Starts from the window's top view controller and follows the containers inside it.
    return window ? shownInside(window->topViewController()) : nullptr;
}

bool ScreenReader::isScreenMoving(Window* window)
{
    const ViewController* screen = visibleScreen(window);
    // No screen counts as not moving, so a finger does not wait on an empty window.
    return screen
        && (screen->appearance() == ViewController::Appearance::Appearing
            || screen->appearance() == ViewController::Appearance::Disappearing);
}

QJsonObject ScreenReader::top(Window* window)
{
    ViewController* screen = visibleScreen(window);
    QJsonArray stack;
    // The stack is filled only when the seen screen sits in a navigation controller; otherwise it
    // stays an empty array.
    if (NavigationController* navigation = screen ? screen->navigationController() : nullptr) {
        for (ViewController* controller : navigation->viewControllers())
            stack.append(WidgetFacts::className(controller));
    }
    ViewController* root = window ? window->rootViewController() : nullptr;
    // "tab" is -1 when no tab bar controller is reached from the root.
    TabBarController* tabs = firstTabBarController(root);
    return QJsonObject{
        {QStringLiteral("screen"), WidgetFacts::className(screen)},
        {QStringLiteral("stack"), stack},
        {QStringLiteral("root"), WidgetFacts::className(root)},
        {QStringLiteral("tab"), tabs ? tabs->selectedIndex() : -1},
    };
}

QList<QWidget*> ScreenReader::searchRoots(Window* window)
{
    QList<QWidget*> roots;
    if (!window)
        return roots;
    // The top controller's view is searched first. Then come the other widgets directly in the
    // window, latest child first, leaving out the content view and separate windows.
    if (ViewController* top = window->topViewController())
        roots.append(top->view());
    const QObjectList& children = window->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* child = qobject_cast<QWidget*>(*it);
        if (child && !child->isWindow() && child != window->contentView())
            roots.append(child);
    }
    return roots;
}

QList<QWidget*> ScreenReader::widgetsNamed(Window* window, const QString& name)
{
    QList<QWidget*> all;
    // Collected into one list, so the order runs root by root, each root front first.
    for (QWidget* root : searchRoots(window))
        collectFrontFirst(root, &all);
    QList<QWidget*> named;
    for (QWidget* widget : all) {
        if (widget->objectName() == name)
            named.append(widget);
    }
    // stable_partition keeps search order among the widgets on screen and among the hidden ones.
    // For example, hidden A followed by shown B becomes B, A.
    std::stable_partition(named.begin(), named.end(), [](QWidget* w) { return WidgetFacts::isOnScreen(w); });
    return named;
}

QWidget* ScreenReader::widgetNamed(Window* window, const QString& name, int index)
{
    const QList<QWidget*> named = widgetsNamed(window, name);
    // A negative or out-of-range index gives null instead of failing.
    return index >= 0 && index < named.size() ? named[index] : nullptr;
}

bool ScreenReader::isNameOnScreen(Window* window, const QString& name)
{
    const QList<QWidget*> named = widgetsNamed(window, name);
    // After the partition, an off-screen first match means no match is on screen.
    return !named.isEmpty() && WidgetFacts::isOnScreen(named.first());
}

ChoicePrompt* ScreenReader::frontPrompt(Window* window)
{
    if (!window)
        return nullptr;
    QList<QWidget*> all;
    // Walks the whole window rather than only the search roots and returns the first shown prompt
    // in front-first order.
    collectFrontFirst(window, &all);
    for (QWidget* widget : all) {
        auto* prompt = dynamic_cast<ChoicePrompt*>(widget);
        if (prompt && prompt->isPromptShown())
            return prompt;
    }
    return nullptr;
}

} // namespace platform
