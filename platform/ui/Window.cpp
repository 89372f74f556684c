/*
 * Builds the fixed-size black top-level window with a content view and a status bar raised above
 * it. It replaces the root controller either at once or under a fading snapshot, and it pairs
 * begin and end appearance calls on the top controller. It forwards activation, hiding and
 * minimizing to Application and keeps the status bar above the other children.
 */
#include "platform/ui/Window.h"

#include "platform/Fonts.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/View.h"

#include <QChildEvent>
#include <QGuiApplication>
#include <QShowEvent>

namespace platform {

namespace {

ViewController* topOf(ViewController* controller)
{
    while (controller && controller->presentedViewController())
        controller = controller->presentedViewController();
    return controller;
}

} // namespace

Window::Window(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    Application::shared();
    setWindowTitle(QStringLiteral("bemolive"));
    setFont(systemFont(17));
    const QSize screen = mainScreenBounds().size().toSize();
    setFixedSize(screen);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);

    m_content = new View(this);
    m_content->setGeometry(rect());
    m_statusBar = new StatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    m_statusBar->setGeometry(0, 0, width(), StatusBar::kHeight);
    m_statusBar->raise();
}

Window::~Window()
{
    // Ending transitions first runs their finish steps (cover removed, appearance ended, old root
    // released) while the window is still whole.
    finishTransitions();
    for (const QPointer<ViewController>& former : std::as_const(m_formerRoots)) {
        if (former && former->isOrphan())
            delete former.data();
    }
    if (m_root) {
        ViewController* root = m_root;
        m_root = nullptr;
        root->m_window = nullptr;
        delete root;
    }
    Application::shared().windowWentAway(this);
}

void Window::makeKeyAndVisible()
{
    Application::shared().setKeyWindow(this);
    show();
    // The offscreen platform (tests) has no stacking to change.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        raise();
    activateWindow();
}

bool Window::isKeyWindow() const
{
    return Application::shared().keyWindow() == this;
}

void Window::installRoot(ViewController* controller)
{
    // The window pointer is set before the view is loaded, and lower() keeps the root's view under
    // any presented views in the content view.
    controller->m_window = this;
    QWidget* rootView = controller->view();
    addSubview(m_content, rootView);
    rootView->show();
    rootView->lower();
    setFrame(rootView, QRectF(m_content->rect()));
}

void Window::setRootViewController(ViewController* controller)
{
    transitionToRootViewController(controller, 0, {});
}

void Window::transitionToRootViewController(ViewController* controller, double duration,
                                            std::function<void()> completion)
{
    if (controller == m_root) {
        if (completion)
            completion();
        return;
    }
    if (controller && (controller->parentViewController() || controller->presentingViewController())) {
        // This refusal returns without calling completion.
        qWarning("platform: a controller held elsewhere cannot become the root");
        return;
    }
    // A switch that is still running is jumped to its end first, so its finish step runs before
    // this one begins.
    finishTransitions();
    // A hidden window, or a zero duration, switches at once without a snapshot.
    const bool animated = duration > 0 && isVisible();
    QPointer<ImageView> cover;
    if (animated) {
        // The old screen, frozen, fades out over the new one.
        cover = new ImageView(Image(m_content->grab().toImage()), m_content);
        cover->setGeometry(m_content->rect());
        cover->show();
        cover->raise();
    }

    ViewController* old = m_root;
    ViewController* oldTop = topOf(old);
    // Appearance calls go only to the top controllers, and only while the window has appeared; the
    // matching end calls wait for finish.
    if (m_appeared && oldTop)
        oldTop->beginAppearanceTransition(false, animated);
    m_root = controller;
    if (controller)
        installRoot(controller);
    ViewController* newTop = topOf(controller);
    if (m_appeared && newTop)
        newTop->beginAppearanceTransition(true, animated);
    for (ViewController* c = old; c; c = c->presentedViewController()) {
        if (QWidget* v = c->viewIfLoaded())
            v->hide();
    }
    if (old) {
        old->m_window = nullptr;
        m_formerRoots.removeAll(nullptr);
        m_formerRoots.append(old);
    }
    setNeedsStatusBarAppearanceUpdate();

    QPointer<Window> self(this);
    QPointer<ViewController> weakOld(old);
    QPointer<ViewController> weakOldTop(oldTop);
    QPointer<ViewController> weakNewTop(newTop);
    // Captured now so the end calls match the begin calls even if the window is hidden before the
    // animation finishes.
    const bool appeared = m_appeared;
    // Everything is held through QPointer because the window or the controllers may be deleted
    // before the animation ends.
    auto finish = [self, weakOld, weakOldTop, weakNewTop, appeared, cover, completion = std::move(completion)](bool) {
        delete cover.data();
        if (appeared) {
            if (weakOldTop)
                weakOldTop->endAppearanceTransition();
            if (weakNewTop)
                weakNewTop->endAppearanceTransition();
        }
        if (weakOld)
            ViewController::releaseIfOrphaned(weakOld);
        if (completion)
            completion();
    };
    if (cover) {
        // The cover fades to alpha 0 over duration and uncovers the new root beneath;
        // trackTransition lets finishTransitions jump it to its end.
        trackTransition(animate(duration, 0, AnimationCurve::EaseInOut, [&] { setAlpha(cover, 0); }, finish));
    } else {
        // Without animation, finish runs before this method returns, so completion has already
        // been called.
        finish(true);
    }
}

ViewController* Window::topViewController() const
{
    return topOf(m_root);
}

ViewController* Window::statusBarViewController() const
{
    ViewController* controller = topViewController();
    // The hand-off stops at no child, at self, or after 32 steps, which bounds a cycle; a
    // container handing off to a child that returns null leaves that child deciding.
    for (int depth = 0; controller && depth < 32; ++depth) {
        ViewController* child = controller->childViewControllerForStatusBarStyle();
        if (!child || child == controller)
            break;
        controller = child;
    }
    return controller;
}

void Window::setNeedsStatusBarAppearanceUpdate()
{
    ViewController* controller = statusBarViewController();
    // With no controller the bar is shown in the default style, and raising it again keeps it over
    // views added since.
    m_statusBar->setStatusBarHidden(controller && controller->prefersStatusBarHidden());
    m_statusBar->setStyle(controller ? controller->preferredStatusBarStyle() : StatusBarStyle::Default);
    m_statusBar->raise();
}

void Window::finishTransitions()
{
    // The list is copied and cleared first, because finishing an animation runs completions that
    // may start new transitions and call trackTransition.
    const QList<quint64> running = m_transitions;
    m_transitions.clear();
    for (quint64 id : running)
        finishAnimation(id);
}

void Window::trackTransition(quint64 animation)
{
    // Ended ids are pruned, and an animation that has already ended, such as one that completed at
    // once, is not kept.
    m_transitions.removeIf([](quint64 id) { return !isAnimationRunning(id); });
    if (isAnimationRunning(animation))
        m_transitions.append(animation);
}

void Window::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows (from the window system, such as un-minimizing) and repeat shows skip the
    // appearance calls.
    if (event->spontaneous() || m_appeared)
        return;
    m_appeared = true;
    setNeedsStatusBarAppearanceUpdate();
    if (ViewController* top = topViewController()) {
        top->beginAppearanceTransition(true, false);
        top->endAppearanceTransition();
    }
}

void Window::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide only reports the window gone; the top controller still counts as
    // appeared.
    if (event->spontaneous()) {
        Application::shared().windowWentAway(this);
        return;
    }
    if (!m_appeared)
        return;
    m_appeared = false;
    if (ViewController* top = topViewController()) {
        top->beginAppearanceTransition(false, false);
        top->endAppearanceTransition();
    }
    Application::shared().windowWentAway(this);
}

void Window::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_content->setGeometry(rect());
    m_statusBar->setGeometry(0, 0, width(), StatusBar::kHeight);
    layoutContent();
}

void Window::layoutContent()
{
    const QRectF full(m_content->rect());
    for (ViewController* c = m_root; c; c = c->presentedViewController()) {
        if (QWidget* v = c->viewIfLoaded(); v && !hasRunningAnimation(v))
            setFrame(v, full);
    }
}

void Window::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        Application::shared().windowWentAway(this);
}

bool Window::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Application::shared().windowActivated(this);
    else if (event->type() == QEvent::WindowDeactivate)
        Application::shared().windowDeactivated(this);
    return QWidget::event(event);
}

void Window::childEvent(QChildEvent* event)
{
    // ChildAdded arrives for m_content while the constructor has not yet made m_statusBar, hence
    // the null check below.
    QWidget::childEvent(event);
    // The status bar stays above overlays added later.
    if (event->type() == QEvent::ChildAdded && m_statusBar && event->child() != m_statusBar)
        m_statusBar->raise();
}

} // namespace platform
