/*
 * Runs a paged table of room cards for subclasses that supply fetchFirstPage and fetchPage.
 * BLPagedList calls fetchFeedPage for each pull. The answer is shown through showFirstPage or
 * showFurtherPage, which rebuild m_data through the view model, reload the table and report how
 * many cards were added. A subclass calls setupFeedTableTarget before makeFeedTableView, which
 * reads tableTarget(), and setupPullUpOrDown after it, which reads tableView().
 */
#include "BLUI/Discovery/BLDiscoveryFeedViewController.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLTableTarget.h"
#include "BLUI/Discovery/BLDiscoveryCell.h"
#include "BLUI/Discovery/BLDiscoveryFooterView.h"
#include "BLUI/Discovery/BLDiscoveryRowNode.h"
#include "platform/ui/Refresh.h"


// The paged list receives the fetch and a stop-by-id function; stopping goes through this screen's
// service.
BLDiscoveryFeedViewController::BLDiscoveryFeedViewController()
    : m_discoveryService(new BLDiscoveryService(this))
    , m_pagedList([this](BLPagedList::Pull pull, BLPagedList::Done done) { return fetchFeedPage(pull, std::move(done)); },
                  [this](const QString& requestId) { m_discoveryService->stopRequestWithRequestId(requestId); })
{
    m_viewModel.setViewController(this);
}

BLDiscoveryFeedViewController::~BLDiscoveryFeedViewController()
{
    // Stops the recorded requests, except the latest pull-down.
    cancelAllRequest();
}

void BLDiscoveryFeedViewController::setupFeedTableTarget()
{
    auto* target = new BLTableTarget;
    // The target reads this same m_data, so clearing and appending it and then reloading is enough
    // to change the rows.
    target->setTableData(m_data);
    target->setDelegate(this);
    setTableTarget(target);
}

platform::TableView* BLDiscoveryFeedViewController::makeFeedTableView()
{
    auto* table = new platform::TableView(platform::TableView::Style::Plain);
    table->setObjectName(QStringLiteral("tableView"));
    table->setDataSource(tableTarget());
    table->setTableDelegate(tableTarget());
    table->setBackgroundColor(Qt::transparent);
    auto* footer = new platform::View;
    platform::setFrame(footer, QRectF(0, 0, 0, 0));
    table->setTableFooterView(footer);
    table->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    platform::addSubview(view(), table);
    setTableView(table);
    return table;
}

void BLDiscoveryFeedViewController::setupPullUpOrDown(platform::RefreshHeader* header)
{
    m_viewModel.setViewController(this);
    // A weak pointer, so a refresh callback that fires after the screen is gone does nothing.
    QPointer<BLDiscoveryFeedViewController> self(this);
    header->setRefreshingBlock([self] {
        if (self)
            self->pullDown();
    });
    platform::setRefreshHeader(tableView(), header);
    auto* footer = platform::RefreshComponent::create<BLDiscoveryFooterView>([self] {
        if (self)
            self->pullUp();
    });
    footer->setIgnoredScrollViewContentInsetBottom(0);
    platform::setRefreshFooter(tableView(), footer);
    m_pagedList.attach(tableView());
}

platform::RefreshHeader* BLDiscoveryFeedViewController::refreshHeader() const
{
    return tableView() ? platform::refreshHeader(tableView()) : nullptr;
}

BLDiscoveryFooterView* BLDiscoveryFeedViewController::refreshFooter() const
{
    return tableView() ? qobject_cast<BLDiscoveryFooterView*>(platform::refreshFooter(tableView())) : nullptr;
}

void BLDiscoveryFeedViewController::pullDown()
{
    m_pagedList.pullDown();
    // The hook runs after the paged list has issued the pull-down's request.
    didStartPullDown();
}

void BLDiscoveryFeedViewController::pullUp()
{
    m_pagedList.pullUp();
}

QString BLDiscoveryFeedViewController::fetchFeedPage(BLPagedList::Pull pull, BLPagedList::Done done)
{
    // A pull-up may ask for page 1 again (after a short first page): it
    // appends, only a pull-down replaces.
    const bool pullDown = pull == BLPagedList::Pull::Down;
    // A pull-down starts from a fresh page-1 state; a pull-up starts from the current paging.
    // asked is captured so the answer is measured against the state at request time.
    const BLPagingState asked = pullDown ? BLPagingState{0, kFirstPage, 0} : m_paging;
    // The home feed's pull-down may answer after the screen went: the
    // screen is held weakly.
    QPointer<BLDiscoveryFeedViewController> self(this);
    auto answered = [self, pullDown, asked, done](const BLAnswer<QList<BLDiscovery>>& answer) {
        // A failed answer gives an empty list, and added stays 0.
        const QList<BLDiscovery> entries = answer.value.value_or(QList<BLDiscovery>());
        qsizetype added = 0;
        // If the screen is gone or the request failed, nothing is shown.
        if (self && answer.succeeded())
            added = pullDown ? self->showFirstPage(entries) : self->showFurtherPage(asked, entries);
        // The last field tells the paged list whether no card was added; a successful pull-up with
        // none added leads to the no-more-data footer.
        done(BLPagedList::Page{answer.succeeded(), answer.message, added == 0});
    };
    const QString requestId
        = pullDown ? fetchFirstPage(std::move(answered)) : fetchPage(asked.pageIndex, std::move(answered));
    // An empty id means no request went out, so there is nothing to track.
    if (!requestId.isEmpty())
        m_requestIDSet.insert(requestId);
    if (pullDown)
        m_keptRequestId = requestId;
    return requestId;
}

void BLDiscoveryFeedViewController::cancelAllRequest()
{
    if (!m_discoveryService)
        return;
    // std::as_const keeps the range-for from detaching the implicitly shared QSet.
    for (const QString& requestId : std::as_const(m_requestIDSet)) {
        if (requestId != m_keptRequestId)
            m_discoveryService->stopRequestWithRequestId(requestId);
    }
}

qsizetype BLDiscoveryFeedViewController::showFirstPage(const QList<BLDiscovery>& list)
{
    buidDataAndReloadData(list);
    return shownRowCount();
}

qsizetype BLDiscoveryFeedViewController::showFurtherPage(const BLPagingState& asked, const QList<BLDiscovery>& list)
{
    // Paging advances from asked even for an empty list; afterNumberedPage decides the next page
    // from the page size.
    m_paging = m_paging.afterNumberedPage(asked, list.size(), BLDiscoveryService::kFeedPageSize);
    if (list.isEmpty())
        return 0;
    const qsizetype before = shownRowCount();
    const BLTableSectionArray merged
        = BLDiscoveryViewModel::mergeRowNodeArray(*m_data, m_viewModel.buildDiscoveryArrayWith(list));
    m_data->clear();
    m_data->append(merged);
    reloadTableView();
    // For example, 20 rows shown plus a 20-room page with 5 already present gives 35 rows, so 15
    // are reported as added.
    return shownRowCount() - before;
}

qsizetype BLDiscoveryFeedViewController::shownRowCount() const
{
    // Counts only the first section; an empty array or a null first section counts 0.
    return m_data->isEmpty() || !m_data->first() ? 0 : m_data->first()->rowNodeArray().size();
}

void BLDiscoveryFeedViewController::buidDataAndReloadData(const QList<BLDiscovery>& list)
{
    // Rows shown are the first page: the next pull-up asks for page 2, or
    // for page 1 again when it was short. No rows (an empty first page, an
    // empty or unreadable cache) leave no page on screen to go on from.
    m_paging = m_paging.afterNumberedPage(BLPagingState{0, kFirstPage, 0}, list.size(),
                                          BLDiscoveryService::kFeedPageSize);
    // Only a non-empty list tells the paged list that a first page is on screen.
    if (!list.isEmpty())
        m_pagedList.firstPageShown();
    const BLTableSectionArray sections
        = BLDiscoveryViewModel::mergeRowNodeArray({}, m_viewModel.buildDiscoveryArrayWith(list));
    m_data->clear();
    m_data->append(sections);
    didShowList(list);
    reloadTableView();
}

void BLDiscoveryFeedViewController::reloadTableView()
{
    if (tableView())
        tableView()->reloadData();
}

platform::TableViewCell* BLDiscoveryFeedViewController::cellForRowAtIndexPath(platform::TableView* tableView,
                                                                             const platform::IndexPath& indexPath)
{
    auto* cell = BLBaseTableViewCell::loadCellFromCode4TableView<BLDiscoveryCell>(tableView);
    // Only a BLDiscoveryRowNode fills the cell; the dequeued cell is returned either way.
    if (auto row = std::dynamic_pointer_cast<BLDiscoveryRowNode>(tableTarget()->rowNodeAtIndexPath(indexPath)))
        cell->setRowNodeData(*row);
    return cell;
}
