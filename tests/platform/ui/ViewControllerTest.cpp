/*
 * Checks the view-controller containers through the lifecycle calls they make. Each Screen writes
 * "name.call" into the fixture's log, and tests compare the log, taken and cleared, with the
 * expected order. Navigation pushes and pops, presentations, tab switches and root switches run
 * with and without animation. Animated ones finish only as the ManualTime is advanced. Controllers
 * that leave are deleted once bltest::processEvents runs, which the tests observe through
 * QPointer. The status bar, background touches, endEditing and the application's state
 * notifications are checked on the same kind of window.
 */
#include "platform/ManualTime.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include "support/TestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::NavigationController;
using platform::ViewController;

namespace {

// A screen that writes its lifecycle calls into a shared log.
class Screen : public ViewController {
public:
    // The screen does not own log, which must outlive it; the fixture's member order ensures that.
    Screen(QString name, QStringList* log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    // Each override runs the base class first and then logs, so an entry means the base's work for
    // that call is done.
    void viewDidLoad() override
    {
        ViewController::viewDidLoad();
        *m_log << m_name + ".didLoad";
    }
    void viewWillAppear(bool animated) override
    {
        ViewController::viewWillAppear(animated);
        *m_log << m_name + ".willAppear";
    }
    void viewDidAppear(bool animated) override
    {
        ViewController::viewDidAppear(animated);
        *m_log << m_name + ".didAppear";
    }
    void viewWillDisappear(bool animated) override
    {
        ViewController::viewWillDisappear(animated);
        *m_log << m_name + ".willDisappear";
    }
    void viewDidDisappear(bool animated) override
    {
        ViewController::viewDidDisappear(animated);
        *m_log << m_name + ".didDisappear";
    }
    void touchesBegan(QMouseEvent* event) override
    {
        ViewController::touchesBegan(event);
        *m_log << m_name + ".touchesBegan";
    }
    bool prefersStatusBarHidden() const override { return hideStatusBar; }
    platform::StatusBarStyle preferredStatusBarStyle() const override { return style; }

    bool hideStatusBar = false;
    platform::StatusBarStyle style = platform::StatusBarStyle::Default;

private:
    QString m_name;
    QStringList* m_log;
};

class Stack : public NavigationController {
public:
    using NavigationController::NavigationController;
    // The status bar asks the stack's top screen instead of the stack itself, so pushing a screen
    // that hides the bar hides it.
    ViewController* childViewControllerForStatusBarStyle() const override { return topViewController(); }
};

struct Containers : ::testing::Test {
    platform::ManualTime time;
    QStringList log;
    // Declared after log and time, so the window and the screens it owns are destroyed first,
    // while the log they write to still exists.
    std::unique_ptr<platform::Window> window = std::make_unique<platform::Window>();

    Screen* screen(const QString& name) { return new Screen(name, &log); }
    // Clearing the log after showing means a test sees only the calls its own steps cause.
    void show(ViewController* root)
    {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        log.clear();
    }
    QStringList take()
    {
        QStringList taken = log;
        log.clear();
        return taken;
    }
};

} // namespace

TEST_F(Containers, WindowShowsItsRootOnce)
{
    auto* nav = new NavigationController(screen("A"));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    // Showing an already visible window again adds no second round of appearance calls.
    window->show();
    EXPECT_EQ(take(), (QStringList{"A.didLoad", "A.willAppear", "A.didAppear"}));
    // The top screen's view fills the window.
    EXPECT_EQ(nav->topViewController()->view()->geometry(), window->rect());
}

TEST_F(Containers, PushWithoutAnimationRunsTheWholeTransitionAtOnce)
{
    auto* a = screen("A");
    auto* nav = new NavigationController(a);
    show(nav);
    auto* b = screen("B");
    nav->pushViewController(b, false);
    // The new screen loads first. Then come the will calls of both screens and then their did
    // calls, the old screen before the new, all before push returns.
    EXPECT_EQ(take(), (QStringList{"B.didLoad", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(b->navigationController(), nav);
    EXPECT_FALSE(a->view()->isVisible());
    EXPECT_TRUE(b->view()->isVisible());
}

TEST_F(Containers, AnimatedPushSlidesInAndEndsTheTransitionWhenItArrives)
{
    auto* nav = new NavigationController(screen("A"));
    show(nav);
    auto* b = screen("B");
    nav->pushViewController(b, true);
    // With animation the did calls wait for the slide, and B starts just off the right edge at x
    // equal to the window's width.
    EXPECT_EQ(take(), (QStringList{"B.didLoad", "A.willDisappear", "B.willAppear"}));
    EXPECT_EQ(b->view()->geometry().x(), window->width());
    // At 200 ms B is between the edges. By 350 ms it has arrived, and only then do the did calls
    // come.
    time.advance(200ms);
    EXPECT_GT(b->view()->geometry().x(), 0);
    EXPECT_LT(b->view()->geometry().x(), window->width());
    time.advance(150ms);
    EXPECT_EQ(take(), (QStringList{"A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(b->view()->geometry(), window->rect());
}

TEST_F(Containers, PoppedControllerIsReleasedAtTheNextTurn)
{
    auto* nav = new NavigationController(screen("A"));
    show(nav);
    QPointer<ViewController> b = screen("B");
    nav->pushViewController(b, false);
    take();
    // pop returns the removed screen and detaches it at once, but the screen is deleted only when
    // pending events run.
    EXPECT_EQ(nav->popViewController(false), b.data());
    EXPECT_EQ(take(), (QStringList{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(b->parentViewController(), nullptr);
    bltest::processEvents();
    EXPECT_TRUE(b.isNull());
}

TEST_F(Containers, PopWithOnlyTheRootLeftDoesNothing)
{
    auto* nav = new NavigationController(screen("A"));
    show(nav);
    // With only the root left, pop returns null and no lifecycle call is made.
    EXPECT_EQ(nav->popViewController(true), nullptr);
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(Containers, PushDuringATransitionFinishesTheRunningOneFirst)
{
    auto* nav = new NavigationController(screen("A"));
    show(nav);
    nav->pushViewController(screen("B"), true);
    // The second push finishes the running transition at once, so B's did calls come before C
    // loads. One second later, C's transition has finished too.
    nav->pushViewController(screen("C"), true);
    time.advance(1s);
    EXPECT_EQ(take(), (QStringList{"B.didLoad", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear",
                                    "C.didLoad", "B.willDisappear", "C.willAppear", "B.didDisappear",
                                    "C.didAppear"}));
    EXPECT_EQ(nav->viewControllers().size(), 3);
}

TEST_F(Containers, PopToRootReleasesEverythingAbove)
{
    auto* nav = new NavigationController(screen("A"));
    show(nav);
    QPointer<ViewController> b = screen("B");
    QPointer<ViewController> c = screen("C");
    nav->pushViewController(b, false);
    nav->pushViewController(c, false);
    take();
    // The popped list is B then C, in stack order. Only C, the screen in sight, and A get
    // lifecycle calls; B never appears.
    const auto popped = nav->popToRootViewController(true);
    EXPECT_EQ(popped, (QList<ViewController*>{b, c}));
    time.advance(1s);
    EXPECT_EQ(take(), (QStringList{"C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"}));
    bltest::processEvents();
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(c.isNull());
}

TEST_F(Containers, PresentedStackCoversTheScreenAndDismissesFromInside)
{
    auto* root = screen("R");
    show(root);
    auto* p = screen("P");
    QPointer<NavigationController> presented = new NavigationController(p);
    bool presentedDone = false;
    // Presenting a stack sends the lifecycle calls to its top screen P, not to the stack. The
    // completion runs when the animation ends.
    root->presentViewController(presented, true, [&] { presentedDone = true; });
    EXPECT_EQ(take(), (QStringList{"P.didLoad", "R.willDisappear", "P.willAppear"}));
    EXPECT_EQ(root->presentedViewController(), presented.data());
    EXPECT_EQ(p->presentingViewController(), root);
    time.advance(1s);
    EXPECT_TRUE(presentedDone);
    EXPECT_EQ(take(), (QStringList{"R.didDisappear", "P.didAppear"}));
    EXPECT_EQ(window->topViewController(), presented.data());

    bool dismissed = false;
    // P sits inside the presented stack, and its dismiss closes the whole stack that R presented.
    p->dismissViewController(true, [&] { dismissed = true; });
    EXPECT_EQ(take(), (QStringList{"P.willDisappear", "R.willAppear"}));
    time.advance(1s);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(take(), (QStringList{"P.didDisappear", "R.didAppear"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    bltest::processEvents();
    EXPECT_TRUE(presented.isNull());
}

// The presenter hears that what it presented closed once that is no longer
// presented and the dismissal's completion ran: a page the completion
// presents in its place is what the receiver sees. A nested dismissal is
// told to its own presenter only.
TEST_F(Containers, APresenterIsToldOnceWhenWhatItPresentedWasDismissed)
{
    auto* root = screen("R");
    show(root);
    QStringList heard;
    QPointer<ViewController> dismissed;
    QObject::connect(root, &ViewController::presentedViewControllerDismissed, root, [&](ViewController* page) {
        dismissed = page;
        heard << (root->presentedViewController() ? QStringLiteral("covered") : QStringLiteral("in sight"));
    });
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        heard.clear();
        auto* page = new NavigationController(screen("P"));
        // In each round the stack is presented and then presents Q itself. Dismissing from the
        // stack closes only Q, so root hears nothing and still presents the page.
        root->presentViewController(page, false);
        page->presentViewController(screen("Q"), false);
        page->dismissViewController(animated); // closes Q, over P
        time.advance(1s);
        EXPECT_TRUE(heard.isEmpty());
        EXPECT_EQ(root->presentedViewController(), page);

        // Without animation, the page is gone and the receiver has run before
        // dismissViewController returns. With animation, that happens only after the second of
        // time.
        root->dismissViewController(animated, [&] { heard << QStringLiteral("completion"); });
        EXPECT_EQ(heard.isEmpty(), animated); // told once the page is gone
        time.advance(1s);
        // The completion is heard before the receiver, which then finds nothing presented.
        EXPECT_EQ(heard, (QStringList{"completion", "in sight"}));
        EXPECT_EQ(dismissed, page) << "the page dismissed, alive until the next turn";
        bltest::processEvents();
        EXPECT_TRUE(dismissed.isNull());
    }

    heard.clear();
    root->presentViewController(screen("A"), false);
    // The completion presents B before the receiver runs, so the receiver finds something
    // presented and logs "covered".
    root->dismissViewController(false, [&] { root->presentViewController(screen("B"), false); });
    EXPECT_EQ(heard, QStringList{"covered"});
    root->dismissViewController(false);
    EXPECT_EQ(heard, (QStringList{"covered", "in sight"}));
}

TEST_F(Containers, ScreenInsideAStackPresentsThroughItsOutermostContainer)
{
    auto* a = screen("A");
    auto* nav = new NavigationController(a);
    show(nav);
    // A presents from inside the stack, but the stack, its outermost container, holds the
    // presentation. The presented screen has no parent.
    a->presentViewController(screen("M"), false);
    EXPECT_EQ(nav->presentedViewController()->parentViewController(), nullptr);
    EXPECT_NE(nav->presentedViewController(), nullptr);
    EXPECT_EQ(take(), (QStringList{"M.didLoad", "A.willDisappear", "M.willAppear", "A.didDisappear", "M.didAppear"}));
    // One presentation at a time.
    QPointer<ViewController> second = screen("N");
    // A second presentation while M is up is not made, and N is deleted once pending events run.
    a->presentViewController(second, false);
    bltest::processEvents();
    EXPECT_TRUE(second.isNull());
    // Dismissing through A closes M, which the stack presented.
    a->dismissViewController(false);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(Containers, TabSwitchMovesAppearanceBetweenTheTwoTabs)
{
    auto* tabs = new platform::TabBarController;
    auto* one = new NavigationController(screen("A"));
    auto* two = new NavigationController(screen("B"));
    // The second tab loads only when it is first selected, which is why B.didLoad comes after
    // A.willDisappear.
    tabs->setViewControllers({one, two});
    show(tabs);
    tabs->setSelectedIndex(1);
    EXPECT_EQ(take(), (QStringList{"A.willDisappear", "B.didLoad", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(tabs->selectedViewController(), two);
    EXPECT_EQ(one->topViewController()->tabBarController(), tabs);
    // Index 2 is past the two tabs and changes nothing. Selecting the already selected index 1
    // again makes no calls.
    tabs->setSelectedIndex(2);
    tabs->setSelectedIndex(1);
    EXPECT_TRUE(take().isEmpty());
    EXPECT_EQ(tabs->selectedIndex(), 1);
}

TEST_F(Containers, RootSwitchCrossDissolvesAndReleasesTheOldRoot)
{
    QPointer<ViewController> old = new NavigationController(screen("A"));
    show(old);
    bool done = false;
    // The 0.5 s cross dissolve ends at exactly 500 ms, when the completion runs and the did calls
    // arrive.
    window->transitionToRootViewController(screen("B"), 0.5, [&] { done = true; });
    EXPECT_EQ(take(), (QStringList{"A.willDisappear", "B.didLoad", "B.willAppear"}));
    time.advance(499ms);
    EXPECT_FALSE(done);
    time.advance(1ms);
    EXPECT_TRUE(done);
    EXPECT_EQ(take(), (QStringList{"A.didDisappear", "B.didAppear"}));
    bltest::processEvents();
    EXPECT_TRUE(old.isNull());
}

TEST_F(Containers, AWindowClosedDuringARootSwitchTakesTheOldRootAlong)
{
    QPointer<ViewController> old = new NavigationController(screen("A"));
    show(old);
    window->transitionToRootViewController(screen("B"), 0.5, {});
    time.advance(100ms);
    // Destroying the window 100 ms into the switch deletes the old root along with it; pending
    // events are then drained with no window left.
    window.reset();
    EXPECT_TRUE(old.isNull()) << "deleted with the window, not left to a main queue that no longer runs";
    bltest::processEvents();
}

TEST_F(Containers, RootSwitchTakesWhatTheOldRootPresentedAlong)
{
    auto* root = screen("R");
    show(root);
    QPointer<ViewController> modal = screen("M");
    root->presentViewController(modal, false);
    take();
    // R was covered by M, so M, not R, gets the disappear calls. M is then released together with
    // the old root.
    window->setRootViewController(screen("S"));
    EXPECT_EQ(take(), (QStringList{"M.willDisappear", "S.didLoad", "S.willAppear", "M.didDisappear", "S.didAppear"}));
    bltest::processEvents();
    EXPECT_TRUE(modal.isNull());
}

TEST_F(Containers, StatusBarFollowsTheScreenOnTop)
{
    auto* a = screen("A");
    a->style = platform::StatusBarStyle::LightContent;
    auto* nav = new Stack(a);
    show(nav);
    EXPECT_EQ(window->statusBar()->style(), platform::StatusBarStyle::LightContent);
    EXPECT_FALSE(window->statusBar()->isStatusBarHidden());
    auto* b = screen("B");
    b->hideStatusBar = true;
    nav->pushViewController(b, false);
    EXPECT_TRUE(window->statusBar()->isStatusBarHidden());
    nav->popViewController(false);
    EXPECT_FALSE(window->statusBar()->isStatusBarHidden());
    EXPECT_EQ(window->statusBar()->style(), platform::StatusBarStyle::LightContent);
    // The bar is a 20-point strip across the top of the window.
    EXPECT_EQ(window->statusBar()->geometry(), QRect(0, 0, window->width(), 20));
}

TEST_F(Containers, TouchOnTheBackgroundReachesTheScreen)
{
    auto* a = screen("A");
    show(a);
    auto* child = new platform::View;
    platform::addSubview(a->view(), child);
    child->setGeometry(0, 100, 100, 100);
    // A click on a plain subview that has no handler of its own reaches the screen's touchesBegan.
    QTest::mouseClick(child, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(take(), QStringList{"A.touchesBegan"});
}

TEST_F(Containers, EndEditingTakesTheFocusFromTheFieldInside)
{
    auto* a = screen("A");
    show(a);
    auto* field = new QLineEdit;
    platform::addSubview(a->view(), field);
    // Focus is set again once the window is active, since setting it on an inactive window may not
    // take. If neither attempt takes, the test is skipped.
    field->setFocus();
    QApplication::setActiveWindow(window.get());
    field->setFocus();
    if (!field->hasFocus())
        GTEST_SKIP() << "no focus on this platform";
    // endEditing returns true here, where a field inside the view held focus.
    EXPECT_TRUE(platform::endEditing(a->view()));
    EXPECT_FALSE(field->hasFocus());
}

TEST(ApplicationState, WindowActivationPostsTheApplicationsState)
{
    platform::Window window;
    window.makeKeyAndVisible();
    // Observers are added only after the window's own activation has been processed, so those
    // events are not counted.
    bltest::processEvents();
    QStringList posted;
    std::vector<platform::ObserverToken> tokens;
    for (const char* name : {platform::Application::kDidBecomeActiveNotification,
                             platform::Application::kWillResignActiveNotification,
                             platform::Application::kDidEnterBackgroundNotification,
                             platform::Application::kWillEnterForegroundNotification}) {
        tokens.emplace_back(platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(name), [&](const platform::Notification& n) { posted << n.name; }));
    }
    // The expected tail fits both starting cases. From an active window, the posts are WillResign,
    // DidBecome, WillResign, then DidEnterBackground for the hide and WillEnterForeground plus
    // DidBecome for the last activate. From an inactive window the first deactivate posts nothing,
    // leaving exactly the five expected names.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&window, &deactivate);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activate);
    QApplication::sendEvent(&window, &deactivate);
    window.hide();
    QApplication::sendEvent(&window, &activate);
    auto& app = platform::Application::shared();
    // Ending on an activation leaves the application Active.
    EXPECT_EQ(app.applicationState(), platform::Application::State::Active);
    const QStringList expected{"ApplicationDidBecomeActive", "ApplicationWillResignActive",
                               "ApplicationDidEnterBackground", "ApplicationWillEnterForeground",
                               "ApplicationDidBecomeActive"};
    // The window may already have been active or not when the test began.
    ASSERT_GE(posted.size(), expected.size());
    EXPECT_EQ(posted.mid(posted.size() - expected.size()), expected);
}
