/*
 * Sets up the test feed's screen and supplies the base feed controller's two fetches, both of
 * which go to the discovery service's global-timeline calls. viewDidLoad builds the table, the
 * pull parts and the navigation, then starts the header's refresh.
 */
#include "BLUI/Discovery/BLTestDiscoveryViewController.h"

#include "BLCore/BLHttpSettings.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLLiveTableHeaderView.h"
#include "BLUI/Common/BLMetrics.h"
#include "platform/ui/ConstraintLayout.h"

void BLTestDiscoveryViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLTestDiscoveryViewController"));
    setupFeedTableTarget();
    platform::TableView* table = makeFeedTableView();
    // The table fills the view from below the navigation bar down.
    platform::Constraints::make(table).left(0).right(0).top(BLMetrics::kNavigationBarHeight).bottom(0);
    // The header is made with an empty refreshing block.
    setupPullUpOrDown(BLLiveTableHeaderView::headerWithRefreshingBlock({}));
    setStatusBarStyle(StatusBarStyle::Default);
    addNavigation();
    setTitle(BLHttpSettings::bundleDisplayName());
    setupTitleColor(BLColors::kText);
    refreshHeader()->beginRefreshing();
}

QString BLTestDiscoveryViewController::fetchFirstPage(BLDiscoveryService::FeedCallback callback)
{
    // Kept: its failure is told also after the screen went.
    return keepAlive(discoveryService())->fetchTestDiscoveryListForPullDown(std::move(callback));
}

QString BLTestDiscoveryViewController::fetchPage(qint64 page, BLDiscoveryService::FeedCallback callback)
{
    // A further page is asked for by its number. Unlike the first page, the service is not kept
    // alive for it.
    return discoveryService()->fetchTestDiscoveryListForPullUpPage(page, std::move(callback));
}
