/*
 * Draws tab 0's bar on load, and on a tab bar selection of type 0 asks the discovery service for
 * the feed's first page.
 */
#include "BLUI/Shell/BLDiscoveryViewController.h"

#include "BLBusiness/Services/BLDiscoveryService.h"

BLDiscoveryViewController::BLDiscoveryViewController()
    : m_service(new BLDiscoveryService(this))
{
}

BLDiscoveryViewController::~BLDiscoveryViewController() = default;

void BLDiscoveryViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLDiscoveryViewController"));
    addTabBar(0);
}

void BLDiscoveryViewController::tabBar(BLTabBar* tabBar, int didSelectType)
{
    BLViewController::tabBar(tabBar, didSelectType);
    // The base handling runs first, and only type 0 triggers a refresh.
    if (didSelectType == 0)
        startPullDownRefresh();
}

void BLDiscoveryViewController::startPullDownRefresh()
{
    if (m_service)
        m_service->fetchDiscoveryListForPullDown({});
}
