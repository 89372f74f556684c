#pragma once
// A tab bar controller: a list of controllers of which the selected one is
// shown. It draws no bar of its own; the screens draw theirs. Switching
// tabs is immediate. It owns its controllers.
#include "platform/ui/ViewController.h"

namespace platform {

class TabBarController : public ViewController {
    Q_OBJECT
public:
    TabBarController();
    ~TabBarController() override;

    const QList<ViewController*>& viewControllers() const { return m_tabs; }
    // Replaces the tabs; controllers no longer listed are released. The
    // selected index stays when it is still valid, else becomes 0.
    void setViewControllers(const QList<ViewController*>& controllers);

    int selectedIndex() const { return m_selected; }
    // An index outside the tabs changes nothing.
    void setSelectedIndex(int index);
    ViewController* selectedViewController() const;
    void setSelectedViewController(ViewController* controller);

protected:
    void loadView() override;
    void viewDidLoad() override;
    QList<ViewController*> childViewControllersForAppearance() const override;

private:
    void show(ViewController* from, ViewController* to);
    void placeSelected();

    QList<ViewController*> m_tabs;
    int m_selected = -1;
};

} // namespace platform
