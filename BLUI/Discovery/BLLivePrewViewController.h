#pragma once
// The page "我是预告": lives that have not started yet, paged, one row per
// live. A tap opens the live with a fresh look-up; the room closes back to
// this list. An empty first page shows the empty-state view (the table
// still scrolls, so a pull-down stays possible) and hides the pull-up
// footer. The service keeps the page counter (a short page is asked for
// again by the next pull-up). Every page is merged into the rows by room
// id, so a live shows once; a pull-up that adds no row says "没有更多数据了".
// Its requests stop when the page goes.
#include "BLBusiness/Services/BLDiscoveryService.h"
#include "BLUI/Common/BLPagedList.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Discovery/BLDiscoveryViewModel.h"

#include <QPointer>

class BLLivePrewViewController : public BLViewController,
                                 public platform::TableViewCellSource,
                                 public platform::EmptyDataSetSource {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "我是预告";
    static constexpr const char* kEmptyText = "预告正在调整Ta的排期，马上过来";
    static constexpr const char* kEmptyImage = "icon_notice_empty_page";

    BLLivePrewViewController();
    void viewDidLoad() override;

    void fetchDataForPullDown();
    void fetchDataForPullUp();
    void buidDataAndReloadData(const QList<BLAnthor>& list);

    platform::TableViewCell* cellForRowAtIndexPath(platform::TableView* tableView,
                                                   const platform::IndexPath& indexPath) override;
    QWidget* customViewForEmptyDataSet(platform::ScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(platform::ScrollView*) override { return true; }

private:
    void setupViews();
    void setupNavigation();
    QString fetchPage(BLPagedList::Pull pull, BLPagedList::Done done);
    // Each shows its page and answers how many rows it added.
    qsizetype showFirstPage(const QList<BLAnthor>& list);
    qsizetype showFurtherPage(const QList<BLAnthor>& list);
    qsizetype shownRowCount() const;

    QPointer<BLDiscoveryService> m_service;
    BLDiscoveryViewModel m_viewModel;
    BLPagedList m_pagedList;
};
