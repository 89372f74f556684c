#pragma once
// The platform's view controller: a QObject that owns one root view,
// created on first use of view() (loadView(), then viewDidLoad() once), and
// receives the appearance calls exactly once per transition, driven by its
// container or window. Screens derive from it and call the base first in
// every override.
//
// Ownership: a container (navigation stack, tab bar controller, the window
// as root, a presenter for what it presents) owns the controllers it holds
// and deletes them with itself. A controller taken out of every container
// (popped, replaced, dismissed) is deleted at the next turn of the main
// queue unless it was put into a container again by then; so a callback
// may still use a controller it just popped.
//
// Main thread only.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QMouseEvent;

namespace platform {

class NavigationController;
class TabBarController;
class Window;

enum class StatusBarStyle { Default, LightContent };

class ViewController : public QObject {
    Q_OBJECT
public:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    // The root view, loaded on first use.
    QWidget* view();
    bool isViewLoaded() const { return !m_view.isNull(); }
    QWidget* viewIfLoaded() const { return m_view; }
    // Replaces the root view (before it is loaded, from loadView()).
    void setView(QWidget* view);

    virtual void loadView();
    virtual void viewDidLoad();
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    // A touch that went down on the root view (or on a subview that did
    // not take it).
    virtual void touchesBegan(QMouseEvent* event);

    Appearance appearance() const { return m_appearance; }
    // Appearing or appeared.
    bool isOnScreen() const;

    // Status bar: the window asks the controller on top (following
    // childViewControllerForStatusBarStyle()) after an update request.
    virtual bool prefersStatusBarHidden() const;
    virtual StatusBarStyle preferredStatusBarStyle() const;
    virtual ViewController* childViewControllerForStatusBarStyle() const;
    virtual void setNeedsStatusBarAppearanceUpdate();

    // Containment.
    ViewController* parentViewController() const { return m_parent; }
    const QList<ViewController*>& childViewControllers() const { return m_children; }
    // The nearest navigation stack / tab bar controller holding this one.
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    // Modal presentation over the whole window: the outermost container of
    // this controller presents (one presentation at a time; a second one
    // is refused with a warning). The presented controller slides up from
    // the bottom when animated; the completion runs once it has appeared.
    void presentViewController(ViewController* controller, bool animated, std::function<void()> completion = {});
    // Dismisses what this controller (or its outermost container)
    // presented, or else the presented stack this controller belongs to,
    // with everything presented above it.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return m_presented; }
    ViewController* presentingViewController() const;

signals:
    // What this controller presented was dismissed: emitted once it is no
    // longer presented and the dismissal's completion has run, so a
    // receiver sees what is on screen now (this controller, or what the
    // completion presented in its place). The dismissed controller (null
    // when it went during the dismissal) lives until the next turn of the
    // main queue, with what it holds.
    void presentedViewControllerDismissed(platform::ViewController* dismissed);

public:

    // The window that shows this controller, if any.
    Window* window() const;

    // For containers and windows: one appearance transition, begun and then
    // ended; repeated calls within a transition do nothing.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

protected:
    // Children take part in appearance transitions and status-bar queries;
    // the container places their views.
    void addChildViewController(ViewController* child);
    // The child is no longer held; it is released unless added again.
    void removeChildViewController(ViewController* child);
    // The children that appear and disappear with this controller: by
    // default those whose views are inside this controller's view.
    virtual QList<ViewController*> childViewControllersForAppearance() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Window;

    ViewController* outermost();
    static void releaseIfOrphaned(ViewController* controller);
    bool isOrphan() const;

    QPointer<QWidget> m_view;
    bool m_loadingView = false;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_transitionAnimated = false;
    ViewController* m_parent = nullptr;
    QList<ViewController*> m_children;
    ViewController* m_presented = nullptr;
    ViewController* m_presenting = nullptr;
    QPointer<Window> m_window; // set while this is a window's root
};

} // namespace platform
