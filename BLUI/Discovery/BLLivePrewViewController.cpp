/*
 * Drives the upcoming-lives page. The paged list calls fetchPage for each pull. fetchPage asks the
 * service and, on success, shows the page, then reports back how many rows were added. A first
 * page replaces the rows through a merge with nothing; a further page is merged into the first
 * section on screen by room id. The table target's data is the only list state. shownRowCount
 * reads it before and after a merge to count the new rows, and cells are built from it when the
 * table asks.
 */
#include "BLUI/Discovery/BLLivePrewViewController.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/BLTableEmptyView.h"
#include "BLUI/Common/BLTableTarget.h"
#include "BLUI/Discovery/BLDiscoveryFooterView.h"
#include "BLUI/Discovery/BLDiscoveryPagedList.h"
#include "BLUI/Discovery/BLDiscoveryRowNode.h"
#include "BLUI/Discovery/BLLivePrewCell.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Refresh.h"

BLLivePrewViewController::BLLivePrewViewController()
    : m_service(new BLDiscoveryService(this))
    , m_pagedList([this](BLPagedList::Pull pull, BLPagedList::Done done) { return fetchPage(pull, std::move(done)); },
                  [this](const QString& requestId) { m_service->stopRequestWithRequestId(requestId); })
{
    // The view model keeps a guarded pointer back to this controller.
    m_viewModel.setViewController(this);
}

void BLLivePrewViewController::viewDidLoad()
{
    BLViewController::viewDidLoad();
    view()->setObjectName(QStringLiteral("BLLivePrewViewController"));
    setupViews();
    setupNavigation();
    platform::refreshHeader(tableView())->beginRefreshing();
}

void BLLivePrewViewController::setupNavigation()
{
    addNavigation();
    setTitle(BLLocalizedString(QString::fromUtf8(kTitle)));
}

void BLLivePrewViewController::setupViews()
{
    // The two closures become the table's pull-down and pull-up actions. attach then hands the
    // table to the paged list.
    BLDiscoveryPagedList::setupTable(this, [this] { fetchDataForPullDown(); }, [this] { fetchDataForPullUp(); });
    m_pagedList.attach(tableView());
}

void BLLivePrewViewController::fetchDataForPullDown()
{
    m_pagedList.pullDown();
}

void BLLivePrewViewController::fetchDataForPullUp()
{
    m_pagedList.pullUp();
}

QString BLLivePrewViewController::fetchPage(BLPagedList::Pull pull, BLPagedList::Done done)
{
    const bool pullDown = pull == BLPagedList::Pull::Down;
    // The service chooses the page from pullDown. The request id it returns goes back to the paged
    // list.
    return m_service->fetchLivePrewListForIsPullDown(
        pullDown, [this, pullDown, done](const BLAnswer<QList<BLAnthor>>& answer) {
            // A failed answer, or one without a value, gives an empty list; nothing is shown and
            // added stays 0.
            const QList<BLAnthor> entries = answer.value.value_or(QList<BLAnthor>());
            qsizetype added = 0;
            if (answer.succeeded())
                added = pullDown ? showFirstPage(entries) : showFurtherPage(entries);
            // The last field is true whenever added is 0. A failure, an empty first page, or a
            // page made only of rooms already shown all report it.
            done(BLPagedList::Page{answer.succeeded(), answer.message, added == 0});
        });
}

qsizetype BLLivePrewViewController::showFirstPage(const QList<BLAnthor>& list)
{
    buidDataAndReloadData(list);
    return shownRowCount();
}

qsizetype BLLivePrewViewController::showFurtherPage(const QList<BLAnthor>& list)
{
    // An empty further page leaves the rows as they are and adds nothing.
    if (list.isEmpty())
        return 0;
    // Example: 20 rows are shown and a page of 10 arrives, 3 of them rooms already shown. The
    // merge leaves 27 rows, so 7 is returned.
    const qsizetype before = shownRowCount();
    const BLTableData shown = tableTarget()->tableData();
    // With no table data yet, the merge gets an empty array and the page's rows stand alone.
    reloadTableView(BLMakeTableData(BLDiscoveryViewModel::mergeRowNodeArray(
        shown ? *shown : BLTableSectionArray(), m_viewModel.buildLivePrewArrayWithData(list))));
    return shownRowCount() - before;
}

qsizetype BLLivePrewViewController::shownRowCount() const
{
    const BLTableData shown = tableTarget()->tableData();
    // Returns 0 when there is no data, no section or a null first section. Only the first section
    // is counted.
    return shown && !shown->isEmpty() && shown->first() ? shown->first()->rowNodeArray().size() : 0;
}

void BLLivePrewViewController::buidDataAndReloadData(const QList<BLAnthor>& list)
{
    // Even merging with nothing drops a room that appears twice within the page.
    reloadTableView(
        BLMakeTableData(BLDiscoveryViewModel::mergeRowNodeArray({}, m_viewModel.buildLivePrewArrayWithData(list))));
}

platform::TableViewCell* BLLivePrewViewController::cellForRowAtIndexPath(platform::TableView* tableView,
                                                                        const platform::IndexPath& indexPath)
{
    auto* cell = BLBaseTableViewCell::loadCellFromCode4TableView<BLLivePrewCell>(tableView);
    // The cell is filled only when the node at that index is a BLDiscoveryRowNode.
    if (auto row = std::dynamic_pointer_cast<BLDiscoveryRowNode>(tableTarget()->rowNodeAtIndexPath(indexPath)))
        cell->setRowNode(*row);
    // Only the table's final row hides the separator. The flag is set on every call because cells
    // are reused.
    cell->setIsLastCell(indexPath.row == tableView->numberOfRowsInSection(indexPath.section) - 1);
    return cell;
}

QWidget* BLLivePrewViewController::customViewForEmptyDataSet(platform::ScrollView*)
{
    // Each call builds a new empty view with the empty-state picture and the localized text.
    auto* empty = new BLTableEmptyView;
    empty->setObjectName(QStringLiteral("emptyView"));
    empty->imageView()->setImageNamed(QString::fromLatin1(kEmptyImage));
    empty->label()->setText(BLLocalizedString(QString::fromUtf8(kEmptyText)));
    return empty;
}
