/*
 * Keeps m_stack of child controllers and sends every push, pop and stack change through
 * transition(), which adopts the new stack's controllers as children, swaps the top view, runs
 * appearance callbacks and may slide the two views. Controllers dropped from the stack are removed
 * as children only in the transition's finish, and only if they are not back on the stack by then.
 * m_animation holds the running slide's id; a new transition calls finishAnimation on it first.
 * The container's resize hook keeps the top view filling it except during a slide.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

#include <QEvent>

namespace platform {

namespace {
constexpr double kSlideDuration = 0.35;
}

NavigationController::NavigationController(ViewController* rootViewController)
{
    // A null root leaves the stack empty.
    if (rootViewController)
        setViewControllers({rootViewController}, false);
}

NavigationController::~NavigationController()
{
    // Ends a running slide before destruction.
    finishAnimation(m_animation);
}

void NavigationController::loadView()
{
    auto* view = new ContainerView;
    // Each resize of the container refits the top view.
    view->onResize = [this] { placeChildren(); };
    setView(view);
}

void NavigationController::viewDidLoad()
{
    ViewController::viewDidLoad();
    if (ViewController* top = topViewController()) {
        // Only the top view is added here; other views are added when they become the top in
        // transition.
        addSubview(view(), top->view());
        placeChildren();
    }
}

void NavigationController::placeChildren()
{
    // During a slide the frames belong to the animation; its finish resets the outgoing view's
    // frame.
    if (!isViewLoaded() || isTransitioning())
        return;
    const QRectF full(QPointF(0, 0), QSizeF(view()->size()));
    if (ViewController* top = topViewController(); top && top->isViewLoaded())
        setFrame(top->viewIfLoaded(), full);
}

ViewController* NavigationController::visibleViewController() const
{
    ViewController* top = topViewController();
    // Follows the presentation chain to its innermost controller.
    if (top && top->presentedViewController()) {
        ViewController* shown = top->presentedViewController();
        while (shown->presentedViewController())
            shown = shown->presentedViewController();
        return shown;
    }
    return top;
}

QList<ViewController*> NavigationController::childViewControllersForAppearance() const
{
    if (ViewController* top = topViewController())
        return {top};
    return {};
}

bool NavigationController::isTransitioning() const
{
    return m_animation && isAnimationRunning(m_animation);
}

void NavigationController::pushViewController(ViewController* controller, bool animated)
{
    // Null or already-stacked controllers are ignored; popToViewController returns to one already
    // on the stack.
    if (!controller || m_stack.contains(controller))
        return;
    QList<ViewController*> stack = m_stack;
    stack.append(controller);
    transition(stack, Direction::Forward, animated);
}

ViewController* NavigationController::popViewController(bool animated)
{
    // The root is never popped: a stack of one or none returns null.
    if (m_stack.size() < 2)
        return nullptr;
    ViewController* popped = m_stack.last();
    transition(m_stack.mid(0, m_stack.size() - 1), Direction::Back, animated);
    return popped;
}

QList<ViewController*> NavigationController::popToRootViewController(bool animated)
{
    if (m_stack.size() < 2)
        return {};
    return popToViewController(m_stack.first(), animated);
}

QList<ViewController*> NavigationController::popToViewController(ViewController* controller, bool animated)
{
    const int index = int(m_stack.indexOf(controller));
    // A controller that is absent or already on top changes nothing.
    if (index < 0 || index == m_stack.size() - 1)
        return {};
    const QList<ViewController*> popped = m_stack.mid(index + 1);
    transition(m_stack.mid(0, index + 1), Direction::Back, animated);
    return popped;
}

void NavigationController::setViewControllers(const QList<ViewController*>& controllers, bool animated)
{
    QList<ViewController*> stack;
    for (ViewController* controller : controllers) {
        // Nulls and repeats are dropped, keeping first occurrences: {A,B,A} becomes {A,B}.
        if (controller && !stack.contains(controller))
            stack.append(controller);
    }
    const ViewController* oldTop = topViewController();
    Direction direction = Direction::None;
    // From A,B,C to A,B is Back, A,B to A,D is Forward; an unchanged top, an empty new stack or no
    // old top give None, which never slides.
    if (!stack.isEmpty() && stack.last() != oldTop && oldTop)
        direction = m_stack.contains(stack.last()) ? Direction::Back : Direction::Forward;
    transition(stack, direction, animated);
}

void NavigationController::transition(const QList<ViewController*>& stack, Direction direction, bool animated)
{
    // One transition at a time: a running one jumps to its end first.
    finishAnimation(m_animation);
    m_animation = 0;

    ViewController* from = topViewController();
    const QList<ViewController*> old = m_stack;
    for (ViewController* controller : stack)
        addChildViewController(controller);
    m_stack = stack;
    ViewController* to = topViewController();

    QList<ViewController*> removed;
    for (ViewController* controller : old) {
        if (!stack.contains(controller))
            removed.append(controller);
    }
    // Checks m_stack when it runs, so a controller pushed again before a deferred finish stays a
    // child.
    auto release = [this](const QList<ViewController*>& controllers) {
        for (ViewController* controller : controllers) {
            if (!m_stack.contains(controller))
                removeChildViewController(controller);
        }
    };

    // With the top unchanged or no view loaded there is nothing to show, so dropped controllers
    // are released at once.
    if (from == to || !isViewLoaded()) {
        release(removed);
        return;
    }

    QWidget* container = view();
    const QRectF full(QPointF(0, 0), QSizeF(container->size()));
    QWidget* fromView = from ? from->viewIfLoaded() : nullptr;
    QWidget* toView = to ? to->view() : nullptr;
    if (toView) {
        addSubview(container, toView);
        toView->show();
        // Going back, the outgoing view stays above the incoming one so it slides away over it.
        if (direction == Direction::Back && fromView)
            fromView->raise();
    }
    const bool onScreen = isOnScreen();
    const bool slide = animated && onScreen && direction != Direction::None && fromView && toView;
    if (onScreen) {
        if (from)
            from->beginAppearanceTransition(false, slide);
        if (to)
            to->beginAppearanceTransition(true, slide);
        setNeedsStatusBarAppearanceUpdate();
    }

    QPointer<ViewController> weakFrom(from);
    QPointer<ViewController> weakTo(to);
    QPointer<NavigationController> self(this);
    // QPointers guard against the controllers or the navigation controller being deleted before
    // the finish runs.
    auto finish = [self, weakFrom, weakTo, onScreen, removed, release, full](bool) {
        if (!self)
            return;
        if (weakFrom && weakFrom != weakTo) {
            if (QWidget* v = weakFrom->viewIfLoaded()) {
                v->hide();
                setFrame(v, full);
            }
        }
        if (onScreen) {
            if (weakFrom && weakFrom != weakTo)
                weakFrom->endAppearanceTransition();
            if (weakTo)
                weakTo->endAppearanceTransition();
        }
        // Only controllers still children are passed on, and release then skips any back on the
        // stack.
        QList<ViewController*> alive;
        for (ViewController* controller : removed) {
            if (self->childViewControllers().contains(controller))
                alive.append(controller);
        }
        release(alive);
    };

    if (!slide) {
        if (toView)
            setFrame(toView, full);
        finish(true);
        return;
    }
    const double width = full.width();
    if (direction == Direction::Forward) {
        // With width 300, the new view moves from x=300 to 0 while the old one moves from 0 to
        // -100.
        setFrame(toView, full.translated(width, 0));
        m_animation = animate(kSlideDuration, 0, AnimationCurve::EaseOut, [&] {
            setFrame(toView, full);
            setFrame(fromView, full.translated(-width / 3, 0));
        }, finish);
    } else {
        // The incoming view starts at -100 and returns to 0 while the outgoing one moves right to
        // 300.
        setFrame(toView, full.translated(-width / 3, 0));
        m_animation = animate(kSlideDuration, 0, AnimationCurve::EaseOut, [&] {
            setFrame(toView, full);
            setFrame(fromView, full.translated(width, 0));
        }, finish);
    }
}

} // namespace platform
