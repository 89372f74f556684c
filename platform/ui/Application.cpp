/*
 * Implements the application singleton. It keeps the key window and walks the application state
 * through inactive between active and background, posting a notification for each step. Windows
 * report activation, deactivation and disappearance, and those reports are checked against the key
 * window. An event filter on the QCoreApplication lets a control with enlarged touch edges claim a
 * press that Qt gave to another widget. The press's later moves and release are then forwarded to
 * that control.
 */
#include "platform/ui/Application.h"

#include "platform/Hud.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Control.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QMouseEvent>

namespace platform {

Application& Application::shared()
{
    // The QPointer clears if the application parent deletes the object, so a later call builds a
    // new one.
    static QPointer<Application> instance;
    if (!instance)
        instance = new Application;
    return *instance;
}

Application::Application()
    : QObject(QCoreApplication::instance())
{
    // Without a QCoreApplication there is no parent and no filter, and touch routing does nothing.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    // Tests may have put their own HUD in place first.
    if (!Hud::shared())
        Hud::setShared(&WidgetHud::instance());
}

Window* Application::keyWindow() const
{
    return m_keyWindow;
}

void Application::setKeyWindow(Window* window)
{
    m_keyWindow = window;
}

void Application::post(const char* name)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), this);
}

void Application::setApplicationState(State state)
{
    if (state == m_state)
        return;
    // Leaving background posts will-enter-foreground, leaving active posts will-resign-active, and
    // then the target posts its did- notification. Background to active therefore posts
    // will-enter-foreground and then did-become-active. A move to inactive posts only the leaving
    // step.
    if (m_state == State::Background) {
        m_state = State::Inactive;
        post(kWillEnterForegroundNotification);
    }
    if (m_state == State::Active) {
        m_state = State::Inactive;
        post(kWillResignActiveNotification);
    }
    if (state == State::Active) {
        m_state = State::Active;
        post(kDidBecomeActiveNotification);
    } else if (state == State::Background) {
        m_state = State::Background;
        post(kDidEnterBackgroundNotification);
    }
}

void Application::windowActivated(Window* window)
{
    if (window == m_keyWindow)
        setApplicationState(State::Active);
}

void Application::windowDeactivated(Window* window)
{
    // Only an active application resigns; a background one stays in background.
    if (window == m_keyWindow && m_state == State::Active)
        setApplicationState(State::Inactive);
}

void Application::windowWentAway(Window* window)
{
    // With a key window, only that window's loss sends the application to background; with none,
    // any window's loss does.
    if (window != m_keyWindow && m_keyWindow)
        return;
    setApplicationState(State::Background);
}

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only presses, double clicks, moves and releases are examined; every other event passes
    // through.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease)
        return false;
    auto* receiver = qobject_cast<QWidget*>(watched);
    if (!receiver)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The event is rebuilt with its position mapped into the target, keeping buttons and
    // modifiers, and delivered synchronously.
    auto route = [mouse](QWidget* target) {
        QMouseEvent routed(mouse->type(), target->mapFromGlobal(mouse->globalPosition()), mouse->scenePosition(),
                           mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers());
        QCoreApplication::sendEvent(target, &routed);
    };

    // A claimed press pulls its moves and release to the claiming control. The target is cleared
    // on release, before routing, so the next gesture starts fresh.
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) {
        QPointer<QWidget> target = m_touchTarget;
        if (type == QEvent::MouseButtonRelease)
            m_touchTarget = nullptr;
        // A routed event passes through this filter again with the target as receiver; returning
        // false lets it through.
        if (!target || target == receiver)
            return false;
        route(target);
        return true;
    }

    // A press: a control with an enlarged touch area may claim it from the
    // view Qt picked.
    auto* window = qobject_cast<Window*>(receiver->window());
    if (!window)
        return false;
    QWidget* hit = hitTest(window, window->mapFromGlobal(mouse->globalPosition()));
    auto* control = qobject_cast<Control*>(hit);
    // Leaves the press alone unless hit-testing finds a control with enlarged edges that is
    // neither the receiver nor one of its ancestors.
    if (!control || !control->hasEnlargedEdges() || control == receiver || control->isAncestorOf(receiver))
        return false;
    // Remembered so the press's moves and release follow it; returning true stops Qt's own
    // delivery.
    m_touchTarget = control;
    route(control);
    return true;
}

} // namespace platform
