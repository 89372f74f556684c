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
    return m_service->fetchLivePrewListForIsPullDown(
        pullDown, [this, pullDown, done](const BLAnswer<QList<BLAnthor>>& answer) {
            const QList<BLAnthor> entries = answer.value.value_or(QList<BLAnthor>());
            if (answer.succeeded() && pullDown) {
                buidDataAndReloadData(entries);
            } else if (answer.succeeded() && !entries.isEmpty()) {
                const BLTableData shown = tableTarget()->tableData();
                const BLTableSectionArray merged = BLDiscoveryViewModel::mergeRowNodeArray(
                    shown ? *shown : BLTableSectionArray(), m_viewModel.buildLivePrewArrayWithData(entries));
                reloadTableView(BLMakeTableData(merged));
            }
            done(BLPagedList::Page{answer.succeeded(), answer.message, entries.isEmpty()});
        });
}

void BLLivePrewViewController::buidDataAndReloadData(const QList<BLAnthor>& list)
{
    reloadTableView(BLMakeTableData(m_viewModel.buildLivePrewArrayWithData(list)));
}

platform::TableViewCell* BLLivePrewViewController::cellForRowAtIndexPath(platform::TableView* tableView,
                                                                        const platform::IndexPath& indexPath)
{
    auto* cell = BLBaseTableViewCell::loadCellFromCode4TableView<BLLivePrewCell>(tableView);
    if (auto row = std::dynamic_pointer_cast<BLDiscoveryRowNode>(tableTarget()->rowNodeAtIndexPath(indexPath)))
        cell->setRowNode(*row);
    cell->setIsLastCell(indexPath.row == tableView->numberOfRowsInSection(indexPath.section) - 1);
    return cell;
}

QWidget* BLLivePrewViewController::customViewForEmptyDataSet(platform::ScrollView*)
{
    auto* empty = new BLTableEmptyView;
    empty->setObjectName(QStringLiteral("emptyView"));
    empty->imageView()->setImageNamed(QString::fromLatin1(kEmptyImage));
    empty->label()->setText(BLLocalizedString(QString::fromUtf8(kEmptyText)));
    return empty;
}
