/*
 * Implements the view controller's lazy root view, the containment tree, the appearance state
 * machine and modal presentation. Parent and child links, and presenter and presented links, are
 * plain pointers that each side keeps symmetric; the destructor deletes what this controller holds
 * and clears the backward links. Appearance calls run depth first into the children whose views
 * sit inside this controller's view. Presentation goes through the outermost container, laying the
 * presented view over the window's content view. Controllers left unheld are deleted on a later
 * main-queue turn.
 */
#include "platform/ui/ViewController.h"

#include "platform/Dispatch.h"
#include "platform/ui/Animation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <QMouseEvent>

namespace platform {

namespace {
// Duration of the slide for both presenting and dismissing.
constexpr double kPresentDuration = 0.4;
}

ViewController::ViewController(QObject* parent)
    : QObject(parent)
{
}

ViewController::~ViewController()
{
    // What this controller holds goes with it.
    if (m_presented) {
        // Unlinked before deletion, so the presented controller's destructor does not write back
        // into this one.
        m_presented->m_presenting = nullptr;
        delete m_presented;
        m_presented = nullptr;
    }
    if (m_presenting && m_presenting->m_presented == this)
        m_presenting->m_presented = nullptr;
    // Children are deleted from a copy, with their parent link cleared first, so their destructors
    // do not remove themselves from the list being walked.
    const QList<ViewController*> children = m_children;
    m_children.clear();
    for (ViewController* child : children) {
        child->m_parent = nullptr;
        delete child;
    }
    if (m_parent)
        m_parent->m_children.removeAll(this);
    // QPointer reads null if the view was already deleted elsewhere, and deleting null does
    // nothing.
    delete m_view.data();
}

QWidget* ViewController::view()
{
    // m_loadingView blocks re-entry, so a view() call from inside loadView() returns null instead
    // of recursing. A loadView override that sets no view still gets a plain View, and viewDidLoad
    // runs after the guard is cleared.
    if (!m_view && !m_loadingView) {
        m_loadingView = true;
        loadView();
        if (!m_view)
            setView(new View);
        m_loadingView = false;
        viewDidLoad();
    }
    return m_view;
}

void ViewController::setView(QWidget* view)
{
    if (m_view == view)
        return;
    // Mouse presses on the root view become touchesBegan through this filter, so the filter moves
    // with the view.
    if (m_view)
        m_view->removeEventFilter(this);
    m_view = view;
    if (m_view)
        m_view->installEventFilter(this);
}

void ViewController::loadView()
{
    setView(new View);
}

void ViewController::viewDidLoad() {}
void ViewController::viewWillAppear(bool) {}
void ViewController::viewDidAppear(bool) {}
void ViewController::viewWillDisappear(bool) {}
void ViewController::viewDidDisappear(bool) {}
void ViewController::touchesBegan(QMouseEvent*) {}

bool ViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Only presses delivered to the root view itself are seen; the event is never consumed here.
    if (watched == m_view && event->type() == QEvent::MouseButtonPress)
        touchesBegan(static_cast<QMouseEvent*>(event));
    return QObject::eventFilter(watched, event);
}

bool ViewController::isOnScreen() const
{
    return m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared;
}

bool ViewController::prefersStatusBarHidden() const
{
    return false;
}

StatusBarStyle ViewController::preferredStatusBarStyle() const
{
    return StatusBarStyle::Default;
}

ViewController* ViewController::childViewControllerForStatusBarStyle() const
{
    return nullptr;
}

void ViewController::setNeedsStatusBarAppearanceUpdate()
{
    if (Window* w = window())
        w->setNeedsStatusBarAppearanceUpdate();
}

NavigationController* ViewController::navigationController() const
{
    for (ViewController* p = m_parent; p; p = p->m_parent) {
        if (auto* navigation = qobject_cast<NavigationController*>(p))
            return navigation;
    }
    return nullptr;
}

TabBarController* ViewController::tabBarController() const
{
    for (ViewController* p = m_parent; p; p = p->m_parent) {
        if (auto* tabs = qobject_cast<TabBarController*>(p))
            return tabs;
    }
    return nullptr;
}

ViewController* ViewController::outermost()
{
    ViewController* top = this;
    while (top->m_parent)
        top = top->m_parent;
    return top;
}

ViewController* ViewController::presentingViewController() const
{
    const ViewController* top = this;
    while (top->m_parent)
        top = top->m_parent;
    // Presentation links live on the outermost container, so a child inside a presented stack
    // reports the stack's presenter.
    return top->m_presenting;
}

Window* ViewController::window() const
{
    const ViewController* top = this;
    while (top->m_parent)
        top = top->m_parent;
    if (top->m_window)
        return top->m_window;
    // A controller that is not a window's root reaches a window through its presenter chain; with
    // neither, the result is null.
    if (top->m_presenting)
        return top->m_presenting->window();
    return nullptr;
}

void ViewController::addChildViewController(ViewController* child)
{
    // Adding to itself or to its current parent does nothing; a child held elsewhere is moved
    // without being released.
    if (!child || child == this || child->m_parent == this)
        return;
    if (child->m_parent)
        child->m_parent->m_children.removeAll(child);
    child->m_parent = this;
    m_children.append(child);
}

void ViewController::removeChildViewController(ViewController* child)
{
    if (!child || child->m_parent != this)
        return;
    m_children.removeAll(child);
    child->m_parent = nullptr;
    // Deletion is deferred, so the caller can still use the child during this turn.
    releaseIfOrphaned(child);
}

QList<ViewController*> ViewController::childViewControllersForAppearance() const
{
    QList<ViewController*> result;
    for (ViewController* child : m_children) {
        // A child counts only while its loaded view is inside this controller's view; a child
        // whose view was taken out misses the appearance calls.
        if (m_view && child->isViewLoaded() && m_view->isAncestorOf(child->viewIfLoaded()))
            result.append(child);
    }
    return result;
}

bool ViewController::isOrphan() const
{
    return !m_parent && !m_presenting && !m_window;
}

void ViewController::releaseIfOrphaned(ViewController* controller)
{
    if (!controller)
        return;
    QPointer<ViewController> weak(controller);
    // Checked again on the next turn: a controller added to a container meanwhile survives, and
    // one already deleted is skipped through the QPointer.
    dispatch::mainAsync([weak] {
        if (weak && weak->isOrphan())
            delete weak.data();
    });
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    if (appearing) {
        // A second begin is ignored, and the children are not visited either.
        if (isOnScreen())
            return;
        // The view is loaded before viewWillAppear, so the override can use it.
        view();
        m_appearance = Appearance::Appearing;
        m_transitionAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (!isOnScreen())
            return;
        m_appearance = Appearance::Disappearing;
        m_transitionAnimated = animated;
        viewWillDisappear(animated);
    }
    for (ViewController* child : childViewControllersForAppearance())
        child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    // The animated flag from the begin is passed on; without a transition under way only the
    // children are visited.
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_transitionAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_transitionAnimated);
    }
    for (ViewController* child : childViewControllersForAppearance())
        child->endAppearanceTransition();
}

void ViewController::presentViewController(ViewController* controller, bool animated, std::function<void()> completion)
{
    if (!controller || controller == this)
        return;
    // Presenting from a child of a navigation stack makes the stack the presenter.
    ViewController* presenter = outermost();
    Window* window = presenter->window();
    // Refused when the presenter already presents something or has no window, or when the
    // controller is held elsewhere; a refused controller is released if nothing holds it.
    if (presenter->m_presented || !window || controller->m_parent || controller->m_presenting || controller->m_window) {
        qWarning("platform: %s cannot present %s now", metaObject()->className(), controller->metaObject()->className());
        releaseIfOrphaned(controller);
        return;
    }
    window->finishTransitions();
    presenter->m_presented = controller;
    controller->m_presenting = presenter;

    QWidget* host = window->contentView();
    QWidget* presentedView = controller->view();
    addSubview(host, presentedView);
    const QRectF full(QPointF(0, 0), QSizeF(host->size()));
    // Only a presenter that is on screen gets appearance calls here; otherwise neither side does.
    const bool onScreen = presenter->isOnScreen();
    if (onScreen) {
        presenter->beginAppearanceTransition(false, animated);
        controller->beginAppearanceTransition(true, animated);
    }
    window->setNeedsStatusBarAppearanceUpdate();

    QPointer<ViewController> weakPresenter(presenter);
    QPointer<ViewController> weakPresented(controller);
    // Weak pointers, since either side may be deleted before the slide ends. The covered view is
    // hidden only if the presentation still stands, so a dismissal during the slide leaves it
    // showing.
    auto finish = [weakPresenter, weakPresented, onScreen, completion = std::move(completion)](bool) {
        if (weakPresenter && weakPresented && weakPresenter->m_presented == weakPresented) {
            if (QWidget* covered = weakPresenter->viewIfLoaded())
                covered->hide();
        }
        if (onScreen) {
            if (weakPresenter)
                weakPresenter->endAppearanceTransition();
            if (weakPresented)
                weakPresented->endAppearanceTransition();
        }
        if (completion)
            completion();
    };
    if (animated) {
        // The view starts one full height lower: a 600-point host starts it at y 600 and slides it
        // to y 0.
        setFrame(presentedView, full.translated(0, full.height()));
        window->trackTransition(animate(kPresentDuration, 0, AnimationCurve::EaseOut,
                                        [&] { setFrame(presentedView, full); }, finish));
    } else {
        setFrame(presentedView, full);
        finish(true);
    }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    ViewController* top = outermost();
    // The target is what the outermost container presents; failing that, the outermost container
    // itself when it is presented; otherwise nothing is dismissed.
    ViewController* target = top->m_presented ? top->m_presented : (top->m_presenting ? top : nullptr);
    if (!target)
        return;
    ViewController* presenter = target->m_presenting;
    Window* window = presenter->window();
    if (window)
        window->finishTransitions();
    // Everything presented above the target goes with it.
    ViewController* visible = target;
    // The top of the chain above the target, which is the one on screen.
    while (visible->m_presented)
        visible = visible->m_presented;
    const bool onScreen = visible->isOnScreen();
    if (onScreen) {
        visible->beginAppearanceTransition(false, animated);
        // The presenter's view, hidden once the presentation finished, shows again before its
        // appearance begins.
        if (QWidget* revealed = presenter->view())
            revealed->show();
        presenter->beginAppearanceTransition(true, animated);
    }
    // Controllers between target and top are hidden at once; only the top one slides out.
    for (ViewController* between = target; between && between != visible; between = between->m_presented) {
        if (QWidget* v = between->viewIfLoaded())
            v->hide();
    }

    QPointer<ViewController> weakPresenter(presenter);
    QPointer<ViewController> weakTarget(target);
    QPointer<ViewController> weakVisible(visible);
    // Kept for comparison only: if the target is deleted during the dismissal, its destructor
    // clears m_presented and weakTarget reads null, so only the address shows that it is gone.
    const ViewController* targetAddress = target;
    auto finish = [weakPresenter, weakTarget, weakVisible, targetAddress, onScreen,
                   completion = std::move(completion)](bool) {
        if (weakVisible) {
            if (QWidget* v = weakVisible->viewIfLoaded())
                v->hide();
        }
        if (onScreen) {
            if (weakVisible)
                weakVisible->endAppearanceTransition();
            if (weakPresenter)
                weakPresenter->endAppearanceTransition();
        }
        // Links are broken only while the presenter still presents this target; a target replaced
        // or deleted meanwhile is left alone.
        if (weakPresenter && weakTarget && weakPresenter->m_presented == weakTarget) {
            weakPresenter->m_presented = nullptr;
            weakTarget->m_presenting = nullptr;
            releaseIfOrphaned(weakTarget);
        }
        // Also when the target went during the dismissal.
        const bool dismissed = weakPresenter && weakPresenter->m_presented != targetAddress;
        if (weakPresenter)
            weakPresenter->setNeedsStatusBarAppearanceUpdate();
        if (completion)
            completion();
        if (dismissed && weakPresenter)
            emit weakPresenter->presentedViewControllerDismissed(weakTarget);
    };
    QWidget* leaving = visible->viewIfLoaded();
    // Without animation, a loaded leaving view or a window, the finish handler runs at once.
    if (animated && leaving && window) {
        const QRectF from = frame(leaving);
        window->trackTransition(animate(kPresentDuration, 0, AnimationCurve::EaseIn,
                                        [&] { setFrame(leaving, from.translated(0, from.height())); }, finish));
    } else {
        finish(true);
    }
}

} // namespace platform
