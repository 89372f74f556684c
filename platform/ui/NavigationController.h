#pragma once
// A navigation stack: push, pop, pop to root, set the stack, each animated
// as a horizontal slide or not at all. It draws no bar of its own (every
// screen draws its own bar) and offers no swipe back. While a transition
// runs, a new push or pop first jumps it to its end. The controllers on
// the stack are owned by it; popped ones are released (see ViewController).
#include "platform/ui/ViewController.h"

namespace platform {

class NavigationController : public ViewController {
    Q_OBJECT
public:
    explicit NavigationController(ViewController* rootViewController = nullptr);
    ~NavigationController() override;

    const QList<ViewController*>& viewControllers() const { return m_stack; }
    ViewController* topViewController() const { return m_stack.isEmpty() ? nullptr : m_stack.last(); }
    // The top controller, or what it presents.
    ViewController* visibleViewController() const;

    void pushViewController(ViewController* controller, bool animated);
    // The popped controller (released at the next turn), or null when only
    // the root is left.
    ViewController* popViewController(bool animated);
    QList<ViewController*> popToRootViewController(bool animated);
    QList<ViewController*> popToViewController(ViewController* controller, bool animated);
    void setViewControllers(const QList<ViewController*>& controllers, bool animated);

    bool isTransitioning() const;

protected:
    void loadView() override;
    void viewDidLoad() override;
    QList<ViewController*> childViewControllersForAppearance() const override;

private:
    enum class Direction { Forward, Back, None };
    void transition(const QList<ViewController*>& stack, Direction direction, bool animated);
    void placeChildren();

    QList<ViewController*> m_stack;
    quint64 m_animation = 0;
};

} // namespace platform
