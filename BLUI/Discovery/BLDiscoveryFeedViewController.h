#pragma once
// What the two feeds of room cards share, the home feed and the global
// feed: a table of cards over the very `data` array the table target
// reads, a pull-down that shows the first page alone and a pull-up that
// appends the next page, and the page counter between them.
//
// The paging is the common BLPagedList; the page counter is the screen's
// own pageCount, the page the next pull-up asks for: 1 at creation, 2 once
// a full list is shown (the cache or a first page), + 1 for every further
// full page. It follows the paging rule of the lists paged by number
// (BLPagingState.h): a pull-down's first page replaces it when it comes, a
// failed pull-down or an empty pull-up keeps the count it had, a short
// page is asked for again by the next pull-up; an empty or unreadable
// cache shows no page to go on from. Every page is merged into the cards
// by room id, so a room shows once; a pull-up that adds no card says
// "没有更多数据了".
//
// Lifetime: the screen owns its service and view model; the feed requests
// stop when the screen goes, except the latest pull-down, which the screen
// keeps to its answer (keepAlive at the call: the home feed's cache, which
// that answer writes; its failure still shows as a toast). A pull-down
// replaced by the next one is stopped and never answers. The screen
// records the id of every feed request it starts in requestIDSet and, at
// its end, cancelAllRequest stops them by id, the pull-down kept to its
// answer aside. Main thread only.
#include "BLBusiness/Models/BLDiscovery.h"
#include "BLBusiness/Services/BLDiscoveryService.h"
#include "BLBusiness/Services/BLPagingState.h"
#include "BLUI/Common/BLPagedList.h"
#include "BLUI/Common/BLViewController.h"
#include "BLUI/Discovery/BLDiscoveryViewModel.h"

#include <QPointer>
#include <QSet>
#include <QString>

namespace platform {
class RefreshHeader;
}

class BLDiscoveryFooterView;

class BLDiscoveryFeedViewController : public BLViewController, public platform::TableViewCellSource {
    Q_OBJECT
public:
    static constexpr qint64 kFirstPage = 1;

    ~BLDiscoveryFeedViewController() override;

    void pullDown();
    void pullUp();
    void buidDataAndReloadData(const QList<BLDiscovery>& list);
    void reloadTableView();
    // Stops every recorded feed request but the pull-down kept to its
    // answer; a request already answered is ignored. Run at the end.
    void cancelAllRequest();

    qint64 pageCount() const { return m_paging.pageIndex; }
    const BLTableData& data() const { return m_data; }
    // The ids of the feed requests this screen started; never pruned.
    const QSet<QString>& requestIDSet() const { return m_requestIDSet; }
    BLDiscoveryService* discoveryService() const { return m_discoveryService; }
    BLDiscoveryViewModel& viewModel() { return m_viewModel; }
    platform::RefreshHeader* refreshHeader() const;
    BLDiscoveryFooterView* refreshFooter() const;

    platform::TableViewCell* cellForRowAtIndexPath(platform::TableView* tableView,
                                                   const platform::IndexPath& indexPath) override;

protected:
    BLDiscoveryFeedViewController();

    // A target over `data` with the screen as its delegate.
    void setupFeedTableTarget();
    // A plain table with a clear background, no separators and an empty
    // footer view, added to the view; the caller places it.
    platform::TableView* makeFeedTableView();
    // The pull-down header given, calling pullDown; the feed footer,
    // calling pullUp.
    void setupPullUpOrDown(platform::RefreshHeader* header);

    virtual QString fetchFirstPage(BLDiscoveryService::FeedCallback callback) = 0;
    virtual QString fetchPage(qint64 page, BLDiscoveryService::FeedCallback callback) = 0;
    // After a pull-down's request went out.
    virtual void didStartPullDown() {}
    // After a list was shown.
    virtual void didShowList(const QList<BLDiscovery>& list) {}

private:
    QString fetchFeedPage(BLPagedList::Pull pull, BLPagedList::Done done);
    // Each shows its page and answers how many cards it added.
    qsizetype showFirstPage(const QList<BLDiscovery>& list);
    qsizetype showFurtherPage(const BLPagingState& asked, const QList<BLDiscovery>& list);
    qsizetype shownRowCount() const;

    BLTableData m_data = BLMakeTableData();
    QPointer<BLDiscoveryService> m_discoveryService;
    BLDiscoveryViewModel m_viewModel;
    BLPagedList m_pagedList;
    BLPagingState m_paging; // its pageIndex is pageCount
    QSet<QString> m_requestIDSet;
    // The latest pull-down, kept to its answer (an earlier one is stopped
    // when the next starts).
    QString m_keptRequestId;
};
