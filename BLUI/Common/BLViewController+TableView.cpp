/*
 * Gives a screen one table and the target that feeds it. setupTableTarget must run before
 * setupTableView, which hands the current target to the table as its data source and delegate; a
 * target set later does not reach a table already made. Both reload calls put new data into the
 * target and then reload the table. One reload runs the platform's empty-state check and the other
 * does not.
 */
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/BLTableTarget.h"
#include "BLUI/Common/BLViewController.h"

#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

BLTableTarget* BLViewController::tableTarget() const
{
    return m_tableTarget;
}

platform::TableView* BLViewController::tableView() const
{
    return m_tableView;
}

void BLViewController::setupTableTarget()
{
    auto* target = new BLTableTarget;
    target->setDelegate(this);
    setTableTarget(target);
}

void BLViewController::setTableTarget(BLTableTarget* target)
{
    if (m_tableTarget == target)
        return;
    // The old target is deleted later rather than now, since a table may still point to it.
    if (m_tableTarget)
        m_tableTarget->deleteLater();
    m_tableTarget = target;
    if (target)
        target->setParent(this);
}

void BLViewController::setTableView(platform::TableView* tableView)
{
    m_tableView = tableView;
}

void BLViewController::setupTableView(platform::TableView::Style style)
{
    auto* table = new platform::TableView(style);
    table->setObjectName(QStringLiteral("tableView"));
    // An empty footer: no separator lines below the last row.
    auto* footer = new platform::View;
    // The zero frame keeps the footer from adding any height.
    platform::setFrame(footer, QRectF(0, 0, 0, 0));
    table->setTableFooterView(footer);
    table->setBackgroundColor(Qt::transparent);
    table->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    table->setDataSource(m_tableTarget);
    table->setTableDelegate(m_tableTarget);
    platform::addSubview(view(), table);
    m_tableView = table;
    // The table starts below the navigation bar's height whether or not a bar was added.
    platform::Constraints::make(table).left(0).right(0).bottom(0).top(BLMetrics::kNavigationBarHeight);
    platform::layoutIfNeeded(view());
}

void BLViewController::reloadTableView(const BLTableData& data)
{
    if (m_tableTarget)
        m_tableTarget->setTableData(data);
    if (m_tableView)
        m_tableView->reloadDataWithEmptyCheck();
}

void BLViewController::reloadTableViewNormal(const BLTableData& data)
{
    if (m_tableTarget)
        m_tableTarget->setTableData(data);
    if (m_tableView)
        m_tableView->reloadData();
}

void BLViewController::resizeTableViewHeader()
{
    // There is nothing to size without a table or a header.
    if (!m_tableView || !m_tableView->tableHeaderView())
        return;
    QWidget* header = m_tableView->tableHeaderView();
    platform::layoutIfNeeded(header);
    QRectF frame = platform::frame(header);
    // A constrained header's exact fitting height (its size hint is that
    // height rounded up, from the same solve).
    auto* layout = qobject_cast<platform::ConstraintLayout*>(header->layout());
    frame.setHeight(layout ? layout->fittingSize().height() : header->sizeHint().height());
    platform::setFrame(header, frame);
    // The same header is set again so the table takes up its new height.
    m_tableView->setTableHeaderView(header);
}
