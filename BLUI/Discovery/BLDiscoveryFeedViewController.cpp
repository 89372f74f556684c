#include "BLUI/Discovery/BLDiscoveryFeedViewController.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/BLToast.h"
#include "BLUI/Common/BLTableTarget.h"
#include "BLUI/Discovery/BLDiscoveryCell.h"
#include "BLUI/Discovery/BLDiscoveryFooterView.h"
#include "BLUI/Discovery/BLDiscoveryRowNode.h"
#include "platform/ui/Refresh.h"

#include <QCoreApplication>

BLDiscoveryFeedViewController::BLDiscoveryFeedViewController()
    : m_discoveryService(new BLDiscoveryService(this))
{
    m_viewModel.setViewController(this);
}

BLDiscoveryFeedViewController::~BLDiscoveryFeedViewController()
{
    cancelAllRequest();
    if (m_discoveryService && !m_pullDownRequestID.isEmpty()) {
        // The pull-down's answer still comes; the service goes after it,
        // or with the application when it never comes.
        m_discoveryService->setParent(QCoreApplication::instance());
    }
}

void BLDiscoveryFeedViewController::setupFeedTableTarget()
{
    auto* target = new BLTableTarget;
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
    const qint64 countBefore = m_pageCount;
    m_pageCount = kFirstPage;
    QPointer<BLDiscoveryFeedViewController> self(this);
    QPointer<BLDiscoveryService> service(m_discoveryService);
    const QString requestID = fetchFirstPage(
        [self, service, countBefore](std::optional<QList<BLDiscovery>> list, bool success, const QString& message) {
            if (self) {
                self->pullDownAnswered(list, success, message, countBefore);
                return;
            }
            // The screen went while the answer was on its way.
            if (!success)
                BLToast::showToast(message);
            if (service)
                service->deleteLater();
        });
    m_pullDownRequestID = requestID;
    m_requestIDSet.insert(requestID);
    didStartPullDown();
}

void BLDiscoveryFeedViewController::pullDownAnswered(const std::optional<QList<BLDiscovery>>& list, bool success,
                                                     const QString& message, qint64 countBefore)
{
    m_pullDownRequestID.clear();
    if (success) {
        buidDataAndReloadData(list.value_or(QList<BLDiscovery>()));
    } else {
        m_pageCount = countBefore;
        BLToast::showToast(message);
    }
    if (platform::RefreshHeader* header = refreshHeader())
        header->endRefreshing();
}

void BLDiscoveryFeedViewController::pullUp()
{
    QPointer<BLDiscoveryFeedViewController> self(this);
    const QString requestID = fetchPage(
        m_pageCount, [self](std::optional<QList<BLDiscovery>> list, bool success, const QString& message) {
            if (self)
                self->pullUpAnswered(list, success, message);
        });
    m_requestIDSet.insert(requestID);
}

void BLDiscoveryFeedViewController::pullUpAnswered(const std::optional<QList<BLDiscovery>>& list, bool success,
                                                   const QString& message)
{
    if (!success) {
        BLToast::showToast(message);
    } else if (list && !list->isEmpty()) {
        ++m_pageCount;
        const BLTableSectionArray merged
            = BLDiscoveryViewModel::mergeRowNodeArray(*m_data, m_viewModel.buildDiscoveryArrayWith(*list));
        m_data->clear();
        m_data->append(merged);
        reloadTableView();
    } else {
        BLToast::showToast(BLLocalizedString(QString::fromUtf8(BLDiscoveryFooterView::kNoMoreDataText)));
    }
    if (BLDiscoveryFooterView* footer = refreshFooter())
        footer->endRefreshing();
}

void BLDiscoveryFeedViewController::buidDataAndReloadData(const QList<BLDiscovery>& list)
{
    m_pageCount = kFirstPage + 1;
    const BLTableSectionArray sections = m_viewModel.buildDiscoveryArrayWith(list);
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

void BLDiscoveryFeedViewController::cancelAllRequest()
{
    if (!m_discoveryService)
        return;
    for (const QString& requestID : std::as_const(m_requestIDSet)) {
        if (requestID != m_pullDownRequestID)
            m_discoveryService->stopRequestWithRequestId(requestID);
    }
}

platform::TableViewCell* BLDiscoveryFeedViewController::cellForRowAtIndexPath(platform::TableView* tableView,
                                                                             const platform::IndexPath& indexPath)
{
    auto* cell = BLBaseTableViewCell::loadCellFromCode4TableView<BLDiscoveryCell>(tableView);
    if (auto row = std::dynamic_pointer_cast<BLDiscoveryRowNode>(tableTarget()->rowNodeAtIndexPath(indexPath)))
        cell->setRowNodeData(*row);
    return cell;
}
