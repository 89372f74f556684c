/*
 * Holds an ordered list of child controllers and shows the selected one's view filling the
 * container, hiding the previous one. A change of list or selection goes through show, which wraps
 * the swap in appearance transitions only while on screen and then updates the status bar. The
 * selected view is resized with every container resize. Before the view loads show does nothing,
 * and viewDidLoad adds the selected view instead.
 */
#include "platform/ui/TabBarController.h"

#include "platform/ui/View.h"

namespace platform {

TabBarController::TabBarController() = default;
TabBarController::~TabBarController() = default;

void TabBarController::loadView()
{
    auto* view = new ContainerView;
    view->onResize = [this] { placeSelected(); };
    setView(view);
}

void TabBarController::viewDidLoad()
{
    ViewController::viewDidLoad();
    if (ViewController* selected = selectedViewController()) {
        addSubview(view(), selected->view());
        placeSelected();
    }
}

void TabBarController::placeSelected()
{
    ViewController* selected = selectedViewController();
    if (isViewLoaded() && selected && selected->isViewLoaded())
        setFrame(selected->viewIfLoaded(), QRectF(QPointF(0, 0), QSizeF(view()->size())));
}

QList<ViewController*> TabBarController::childViewControllersForAppearance() const
{
    if (ViewController* selected = selectedViewController())
        return {selected};
    return {};
}

ViewController* TabBarController::selectedViewController() const
{
    // An index of -1, or one outside the list, means no selection.
    return m_selected >= 0 && m_selected < m_tabs.size() ? m_tabs[m_selected] : nullptr;
}

// Nulls and duplicates are skipped. The index is kept if still in range, otherwise it becomes 0,
// or -1 for an empty list. Controllers left out are removed as children only after show has
// switched the views.
void TabBarController::setViewControllers(const QList<ViewController*>& controllers)
{
    ViewController* from = selectedViewController();
    const QList<ViewController*> old = m_tabs;
    m_tabs.clear();
    for (ViewController* controller : controllers) {
        if (controller && !m_tabs.contains(controller)) {
            addChildViewController(controller);
            m_tabs.append(controller);
        }
    }
    if (m_selected < 0 || m_selected >= m_tabs.size())
        m_selected = m_tabs.isEmpty() ? -1 : 0;
    show(from, selectedViewController());
    for (ViewController* controller : old) {
        if (!m_tabs.contains(controller))
            removeChildViewController(controller);
    }
}

void TabBarController::setSelectedIndex(int index)
{
    if (index < 0 || index >= m_tabs.size() || index == m_selected)
        return;
    ViewController* from = selectedViewController();
    m_selected = index;
    show(from, selectedViewController());
}

void TabBarController::setSelectedViewController(ViewController* controller)
{
    // A controller not in the list gives index -1, which setSelectedIndex ignores.
    setSelectedIndex(int(m_tabs.indexOf(controller)));
}

void TabBarController::show(ViewController* from, ViewController* to)
{
    if (from == to || !isViewLoaded())
        return;
    const bool onScreen = isOnScreen();
    if (onScreen) {
        if (from)
            from->beginAppearanceTransition(false, false);
        if (to)
            to->beginAppearanceTransition(true, false);
    }
    if (to) {
        addSubview(view(), to->view());
        to->view()->show();
        placeSelected();
    }
    if (from && from->isViewLoaded())
        from->viewIfLoaded()->hide();
    if (onScreen) {
        if (from)
            from->endAppearanceTransition();
        if (to)
            to->endAppearanceTransition();
        setNeedsStatusBarAppearanceUpdate();
    }
}

} // namespace platform
