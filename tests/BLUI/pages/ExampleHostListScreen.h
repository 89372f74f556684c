#pragma once
// The model screen: how a list screen is written with the kit (see
// BLUI/README.md). It shows the resident hosts: its own navigation bar with
// a title and a back button, a table described by row nodes, one request
// of a service it owns, and the palette's colours. A tap on a host opens
// that host's page; a failed request shows the answer's message as a toast
// and leaves the empty-list view.
//
// The service is a child of the screen, so it goes with the screen and
// never answers a screen that is gone: the answer may use `this`.
#include "BLBusiness/Services/BLDiscoveryService.h"
#include "BLUI/Common/BLViewController.h"

#include <functional>

class ExampleHostListScreen : public BLViewController,
                              public platform::TableViewCellSource,
                              public platform::EmptyDataSetSource {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "入驻播主";
    static constexpr const char* kEmptyText = "暂无入驻播主";

    ExampleHostListScreen();

    void viewDidLoad() override;
    // Asks for the first page again.
    void refresh();

    platform::TableViewCell* cellForRowAtIndexPath(platform::TableView* tableView,
                                                   const platform::IndexPath& indexPath) override;
    QWidget* customViewForEmptyDataSet(platform::ScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(platform::ScrollView* scrollView) override { return true; }

private:
    void showHosts(const QList<BLFriend>& hosts);
    void openHost(const BLUser& host);

    BLDiscoveryService* m_service = nullptr;
};
