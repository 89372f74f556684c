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
}

void BLLivePrewViewController::fetchDataForPullDown()
{
    m_service->fetchLivePrewListForIsPullDown(
        true, [this](std::optional<QList<BLAnthor>> list, bool success, const QString& message) {
            if (success) {
                const QList<BLAnthor> entries = list.value_or(QList<BLAnthor>());
                platform::refreshFooter(tableView())->setHidden(entries.isEmpty());
                buidDataAndReloadData(entries);
            } else {
                BLToast::showToast(message);
            }
            platform::refreshHeader(tableView())->endRefreshing();
        });
}

void BLLivePrewViewController::fetchDataForPullUp()
{
    m_service->fetchLivePrewListForIsPullDown(
        false, [this](std::optional<QList<BLAnthor>> list, bool success, const QString& message) {
            if (!success) {
                BLToast::showToast(message);
            } else if (list && !list->isEmpty()) {
                const BLTableSectionArray merged = BLDiscoveryViewModel::mergeRowNodeArray(
                    *tableTarget()->tableData(), m_viewModel.buildLivePrewArrayWithData(*list));
                reloadTableView(BLMakeTableData(merged));
            } else {
                BLToast::showToast(
                    BLLocalizedString(QString::fromUtf8(BLDiscoveryFooterView::kNoMoreDataText)));
            }
            platform::refreshFooter(tableView())->endRefreshing();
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
