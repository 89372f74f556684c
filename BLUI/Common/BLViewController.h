#pragma once
// The base of every screen: the palette's background, a status-bar style of
// its own (the default dark content at creation), editing ended on a touch
// of the background and on leaving, and the page time reported to analytics
// under the screen's class name from appearance to disappearance.
//
// Extensions add members here and define them in their own files:
// navigation (BLViewController+Navigation.cpp): the screen's own 64-point
// bar, BLNavigationBar, drawn inside its view; table view
// (BLViewController+TableView.cpp): a table described as section nodes;
// tab bar (BLViewController+TabBar.cpp): the custom tab bar at the foot of
// a tab's root page, whose taps every screen answers; requests
// (BLViewController+API.cpp): the requests a page has running, per
// service, stopped together at the page's end; social
// (BLUI/Share/BLViewController+Social.cpp): the share sheet.
//
// Subclasses call the base first in viewDidLoad, viewWillAppear,
// viewDidAppear, viewWillDisappear and viewDidDisappear, and build their
// views in viewDidLoad.
//
// A subview is made without a parent, named after its field, added with
// platform::addSubview(superview, view) and placed with
// platform::Constraints::make(view) (or platform::setFrame where the screen
// computes frames).
// A tap is taken with BLControl::addActionHandler(control, handler) on a
// button or other control, and with a platform::TapGestureRecognizer
// attached to any other view; the handler may capture the screen, since
// the control dies with the screen's view.
// Colours come from BLColors.h and shared measures from BLMetrics.h;
// answers of services arrive on the main thread already, and completions of
// BMSDKClient are wrapped in platform::dispatch::mainGuarded(this, ...).
// BLUI/README.md walks through a whole screen.
#include "BLUI/Common/BLNavigationBar.h"
#include "BLUI/Common/BLTableSectionNode.h"
#include "BLUI/Common/BLTabBarDelegate.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform {
class Button;
} // namespace platform

class BLCoreService;
class BLTableTarget;
class BLSocialMediaMessage;

class BLViewController : public platform::ViewController, public BLTabBarDelegate {
    Q_OBJECT
public:
    // The status bar a screen asks for. The numbers are the ones the
    // screens pass; any other number shows the default.
    enum class StatusBarStyle : unsigned { Hidden = 0, LightContent = 1, Default = 2 };

    BLViewController();
    ~BLViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void touchesBegan(QMouseEvent* event) override;

    StatusBarStyle statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(StatusBarStyle style);
    bool prefersStatusBarHidden() const override;
    platform::StatusBarStyle preferredStatusBarStyle() const override;

    // The name the page time is reported under: the screen's class name.
    QString pageName() const;

    // The shared busy indicator over this screen's view (BLToast hides
    // it): it goes with the screen, whatever became of the request it
    // waits for.
    void showProgress(const QString& text);

    // ---- Navigation ------------------------------------------------------
    void addNavigation();
    // Read only by addNavigation(): set it before.
    void setLeftBackButtonHidden(bool hidden) { m_isLeftBackButtonHidden = hidden; }
    bool isLeftBackButtonHidden() const { return m_isLeftBackButtonHidden; }
    BLNavigationBar* navigationBar() const { return m_navigationBar; }
    void setNavigationBar(BLNavigationBar* bar) { m_navigationBar = bar; }
    // A new back button; its tap pops this screen's navigation stack.
    platform::Button* backButton();

    // The title of the screen's own bar (none before addNavigation()).
    void setTitle(const QString& title);
    void setupTitleColor(const QColor& color);
    void setupNavigationTitleAlpha(double alpha);
    // Alpha of the bar's background (picture, blur and line together).
    void setupNavigationBackgroundAlpha(double alpha);
    void setupNavigationWithColor(const QColor& color);
    void setupNavigationWithImage(const platform::Image& image);
    void setupNavigationTranslucent();
    void addNavigationLeftView(QWidget* view, const QSizeF& size, double marginLeft = 16);
    void addNavigationRightView(QWidget* view, const QSizeF& size, double marginRight = 16);

    // ---- Table view ------------------------------------------------------
    // The screen's target (screen as its delegate); before setupTableView.
    void setupTableTarget();
    // A table of the style under the 64-point bar, served by the current
    // target.
    void setupTableView(platform::TableView::Style style);
    // New data, then a reload with the empty-state check (the screen's
    // placeholder over an empty table) or a plain one.
    void reloadTableView(const BLTableData& data);
    void reloadTableViewNormal(const BLTableData& data);
    // The table header takes its fitting height.
    void resizeTableViewHeader();
    BLTableTarget* tableTarget() const;
    // The screen takes ownership.
    void setTableTarget(BLTableTarget* target);
    platform::TableView* tableView() const;
    void setTableView(platform::TableView* tableView);

    // ---- Tab bar ---------------------------------------------------------
    // A new BLTabBar, 56 points high along the foot of the view, with this
    // screen as its delegate and the tab of the index (0 home, 1 own page)
    // marked selected.
    void addTabBar(int index);
    // The centre button: the root tab bar controller shows the publish or
    // invite-code page.
    void tabBarDidSelectLiveTab(BLTabBar* tabBar) override;
    // Selects the tab of the index in this screen's tab bar controller.
    void tabBar(BLTabBar* tabBar, int didSelectType) override;

    // ---- Requests --------------------------------------------------------
    // The requests the page has running, per service: services in the
    // order first used, each once; ids listed under the service's class
    // name, each once, so two services of one class on a page share one
    // list. Services stop their own requests when they go as well; a
    // service that went is skipped.
    void addRequest(const QString& requestId, BLCoreService* service);
    // Only an id recorded for the service's class, of a recorded service;
    // a service leaves with its class's last id.
    void removeRequest(const QString& requestId, BLCoreService* service);
    // Each recorded service, in order, stops each id of its class's list,
    // in order; then the record is empty. Run at the page's end.
    void stopRequest();
    // Stops one request through its service and takes it out of the record:
    // a stopped request never answers, so its answer cannot remove it.
    void stopRequest(const QString& requestId, BLCoreService* service);
    QList<BLCoreService*> serviceArray() const;
    QStringList requestIdsOf(const BLCoreService* service) const;

    // ---- Leaving ---------------------------------------------------------
    // How a room screen goes away: through the caller's close block when it
    // gave one, else back to the navigation root when the screen was pushed,
    // else dismissed.
    void closeScreen(bool isPush, const std::function<void()>& closeBlock);

    // ---- Social ----------------------------------------------------------
    // Shows the share sheet over this screen's view; the target the user
    // taps gets the message (completed for it), and the outcome shows as a
    // toast. The thumbnail is loaded for as long as the screen lives: one
    // that goes before it came shares nothing.
    void showSocialViewWithMessage(std::shared_ptr<BLSocialMediaMessage> message);

private:
    StatusBarStyle m_statusBarStyle = StatusBarStyle::Hidden;
    QPointer<BLNavigationBar> m_navigationBar;
    bool m_isLeftBackButtonHidden = false;
    bool m_showsProgress = false;
    QPointer<BLTableTarget> m_tableTarget;
    QPointer<platform::TableView> m_tableView;
    QList<QPointer<BLCoreService>> m_serviceArray; // null once a service went
    QHash<QString, QStringList> m_requestDictionary; // service class name -> ids
};
