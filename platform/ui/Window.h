#pragma once
// The application's window: a phone-sized top-level widget of the logical
// screen's size (points drawn as pixels), with the status-bar strip on top,
// the root view controller's view filling it, presented controllers above
// that, and overlays (toasts, alerts, sheets) above those.
//
// The window drives the appearance of its root and of the controller shown
// on top when it is shown or hidden, and reports the application's state
// (active, background) from its activation. Main thread only.
#include "platform/ui/ViewController.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace platform {

class StatusBar;

class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    // Shows the window and makes it the key window: the one toasts,
    // alerts and sheets go over.
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    ViewController* rootViewController() const { return m_root; }
    // Replaces the root at once; the old root (with what it presents) is
    // released.
    void setRootViewController(ViewController* controller);
    // Replaces the root with a cross-dissolve over `duration` seconds.
    void transitionToRootViewController(ViewController* controller, double duration = 0.5,
                                        std::function<void()> completion = {});

    // The controller whose view is on top: the root, or the last one
    // presented over it.
    ViewController* topViewController() const;
    // The controller that decides the status bar.
    ViewController* statusBarViewController() const;
    void setNeedsStatusBarAppearanceUpdate();
    StatusBar* statusBar() const { return m_statusBar; }

    // Where controllers' views live; overlays go on the window itself.
    QWidget* contentView() const { return m_content; }

    // Window-level transitions (presentations, root switches) in flight
    // are jumped to their ends.
    void finishTransitions();
    void trackTransition(quint64 animation);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void installRoot(ViewController* controller);
    void layoutContent();

    QWidget* m_content = nullptr;
    StatusBar* m_statusBar = nullptr;
    ViewController* m_root = nullptr;
    // Roots replaced by another, deleted on the main queue once the switch
    // is over; those still here when the window goes go with it.
    QList<QPointer<ViewController>> m_formerRoots;
    QList<quint64> m_transitions;
    bool m_appeared = false;
};

} // namespace platform
