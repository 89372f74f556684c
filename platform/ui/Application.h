#pragma once
// The application object of the view layer: the key window, the
// application's state (from the key window's activation) with its
// notifications on the platform notification centre, the progress HUD
// service registered for the layers below, and the routing of touches to
// controls with enlarged touch areas. Created on first use; main thread
// only.
#include <QObject>
#include <QPointer>

namespace platform {

class Window;

class Application : public QObject {
    Q_OBJECT
public:
    enum class State { Active, Inactive, Background };

    // Notification names, posted with the application as object.
    static constexpr const char* kDidBecomeActiveNotification = "ApplicationDidBecomeActive";
    static constexpr const char* kWillResignActiveNotification = "ApplicationWillResignActive";
    static constexpr const char* kDidEnterBackgroundNotification = "ApplicationDidEnterBackground";
    static constexpr const char* kWillEnterForegroundNotification = "ApplicationWillEnterForeground";

    static Application& shared();

    // The window made key last that still exists.
    Window* keyWindow() const;
    State applicationState() const { return m_state; }
    // Moves to the state the way the phone does, posting the notification
    // of every step on the way (background to active passes through
    // will-enter-foreground). Windows drive it; tests and the automation
    // channel may too.
    void setApplicationState(State state);

    // Called by windows.
    void setKeyWindow(Window* window);
    void windowActivated(Window* window);
    void windowDeactivated(Window* window);
    void windowWentAway(Window* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Application();
    void post(const char* name);

    QPointer<Window> m_keyWindow;
    State m_state = State::Inactive;
    QPointer<QWidget> m_touchTarget;
};

} // namespace platform
