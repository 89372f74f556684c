#pragma once
// The home feed, root of tab 0, as far as the tab bar needs it: it draws
// the tab bar with its tab selected, and a tap on its home button refreshes
// the feed from the first page. The feed's list comes with the discovery
// screens.
#include "BLUI/Common/BLViewController.h"

#include <QPointer>

class BLDiscoveryService;

class BLDiscoveryViewController : public BLViewController {
    Q_OBJECT
public:
    BLDiscoveryViewController();
    ~BLDiscoveryViewController() override;

    void viewDidLoad() override;
    void tabBar(BLTabBar* tabBar, int didSelectType) override;

    // The pull-down refresh: the feed's first page.
    void startPullDownRefresh();

private:
    QPointer<BLDiscoveryService> m_service;
};
