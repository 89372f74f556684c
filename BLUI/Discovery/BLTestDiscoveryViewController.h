#pragma once
// The second feed of room cards, over the global timeline: every room not
// deleted. Reached through a hidden spot of the settings page. Unlike the
// home feed it keeps no cache, asks for no banners or counts and has no
// header or backdrop; an empty feed is an empty table. A room opened here
// closes back to the root of the stack. See BLDiscoveryFeedViewController
// for the paging and the requests' lifetime.
#include "BLUI/Discovery/BLDiscoveryFeedViewController.h"

class BLTestDiscoveryViewController : public BLDiscoveryFeedViewController {
    Q_OBJECT
public:
    BLTestDiscoveryViewController() = default;
    void viewDidLoad() override;

protected:
    QString fetchFirstPage(BLDiscoveryService::FeedCallback callback) override;
    QString fetchPage(qint64 page, BLDiscoveryService::FeedCallback callback) override;
};
