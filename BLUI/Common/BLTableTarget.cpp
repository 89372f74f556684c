/*
 * Answers a table's questions from a shared array of section nodes and hands the rest to a weakly
 * held delegate. The two lookups, sectionNodeAtIndex and rowNodeAtIndexPath, check every index and
 * return null when it is out of range or no data is set. Because of that, each count and height
 * method answers 0 for a missing node rather than failing. Selection deselects first, then runs
 * the row node's action, then calls the delegate. The pass-through methods ask delegateAs for the
 * interface they belong to and fall back to null, false or no call.
 */
#include "BLUI/Common/BLTableTarget.h"

BLTableTarget::BLTableTarget(QObject* parent)
    : QObject(parent)
{
}

BLTableTarget::~BLTableTarget() = default;

BLTableSectionNodePtr BLTableTarget::sectionNodeAtIndex(int section) const
{
    // Null data, a negative index and one past the end all give null: with 3 sections, index 3 or
    // -1 returns null and index 2 returns the last section.
    if (!m_tableData || section < 0 || section >= m_tableData->size())
        return nullptr;
    return m_tableData->at(section);
}

BLTableRowNodePtr BLTableTarget::rowNodeAtIndexPath(const platform::IndexPath& indexPath) const
{
    // The section lookup does its own bounds check, so the row index only needs checking against
    // that section's row count.
    const BLTableSectionNodePtr section = sectionNodeAtIndex(indexPath.section);
    if (!section || indexPath.row < 0 || indexPath.row >= section->rowNodeArray().size())
        return nullptr;
    return section->rowNodeArray().at(indexPath.row);
}

int BLTableTarget::numberOfSectionsInTableView(platform::TableView*)
{
    // With no data set yet the table has zero sections, so a table shown before the first reload
    // shows no rows.
    return m_tableData ? int(m_tableData->size()) : 0;
}

int BLTableTarget::numberOfRowsInSection(platform::TableView*, int section)
{
    const BLTableSectionNodePtr node = sectionNodeAtIndex(section);
    return node ? int(node->rowNodeArray().size()) : 0;
}

double BLTableTarget::heightForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath)
{
    const BLTableRowNodePtr node = rowNodeAtIndexPath(indexPath);
    // A missing row is given height 0; the 44-point default applies only to nodes that exist.
    return node ? node->height() : 0;
}

double BLTableTarget::heightForHeaderInSection(platform::TableView*, int section)
{
    const BLTableSectionNodePtr node = sectionNodeAtIndex(section);
    return node ? node->headerHeight() : 0;
}

double BLTableTarget::heightForFooterInSection(platform::TableView*, int section)
{
    const BLTableSectionNodePtr node = sectionNodeAtIndex(section);
    return node ? node->footerHeight() : 0;
}

void BLTableTarget::didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    // Deselecting comes first, animated, so the row is already deselected when the node's action
    // and the delegate run.
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The node stays alive through its action even if the action reloads.
    if (const BLTableRowNodePtr node = rowNodeAtIndexPath(indexPath)) {
        // The action is copied out of the node before the call. A node with no action goes
        // straight on to the delegate.
        if (const auto action = node->actionBlock())
            action(node.get());
    }
    // The delegate hears of the selection only after the node's action has run. A delegate that
    // does not adopt TableViewDelegate gets no call.
    if (auto* d = delegateAs<platform::TableViewDelegate>())
        d->didSelectRowAtIndexPath(tableView, indexPath);
}

platform::TableViewCell* BLTableTarget::cellForRowAtIndexPath(platform::TableView* tableView,
                                                              const platform::IndexPath& indexPath)
{
    // The target makes no cells itself: without a delegate that adopts TableViewCellSource it
    // returns null.
    auto* d = delegateAs<platform::TableViewCellSource>();
    return d ? d->cellForRowAtIndexPath(tableView, indexPath) : nullptr;
}

QWidget* BLTableTarget::viewForHeaderInSection(platform::TableView* tableView, int section)
{
    // Header and footer views come only from the delegate, but the height the table gives them
    // still comes from the section node.
    auto* d = delegateAs<platform::TableViewDelegate>();
    return d ? d->viewForHeaderInSection(tableView, section) : nullptr;
}

QWidget* BLTableTarget::viewForFooterInSection(platform::TableView* tableView, int section)
{
    auto* d = delegateAs<platform::TableViewDelegate>();
    return d ? d->viewForFooterInSection(tableView, section) : nullptr;
}

void BLTableTarget::willDisplayCell(platform::TableView* tableView, platform::TableViewCell* cell,
                                    const platform::IndexPath& indexPath)
{
    if (auto* d = delegateAs<platform::TableViewDelegate>())
        d->willDisplayCell(tableView, cell, indexPath);
}

void BLTableTarget::didDeselectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    if (auto* d = delegateAs<platform::TableViewDelegate>())
        d->didDeselectRowAtIndexPath(tableView, indexPath);
}

// Scroll events are forwarded one to one; with no ScrollViewDelegate they are dropped.
void BLTableTarget::scrollViewDidScroll(platform::ScrollView* scrollView)
{
    if (auto* d = delegateAs<platform::ScrollViewDelegate>())
        d->scrollViewDidScroll(scrollView);
}

void BLTableTarget::scrollViewWillBeginDragging(platform::ScrollView* scrollView)
{
    if (auto* d = delegateAs<platform::ScrollViewDelegate>())
        d->scrollViewWillBeginDragging(scrollView);
}

void BLTableTarget::scrollViewDidEndDragging(platform::ScrollView* scrollView, bool willDecelerate)
{
    if (auto* d = delegateAs<platform::ScrollViewDelegate>())
        d->scrollViewDidEndDragging(scrollView, willDecelerate);
}

void BLTableTarget::scrollViewWillBeginDecelerating(platform::ScrollView* scrollView)
{
    if (auto* d = delegateAs<platform::ScrollViewDelegate>())
        d->scrollViewWillBeginDecelerating(scrollView);
}

void BLTableTarget::scrollViewDidEndDecelerating(platform::ScrollView* scrollView)
{
    if (auto* d = delegateAs<platform::ScrollViewDelegate>())
        d->scrollViewDidEndDecelerating(scrollView);
}

void BLTableTarget::scrollViewDidEndScrollingAnimation(platform::ScrollView* scrollView)
{
    if (auto* d = delegateAs<platform::ScrollViewDelegate>())
        d->scrollViewDidEndScrollingAnimation(scrollView);
}

QWidget* BLTableTarget::customViewForEmptyDataSet(platform::ScrollView* scrollView)
{
    auto* d = delegateAs<platform::EmptyDataSetSource>();
    return d ? d->customViewForEmptyDataSet(scrollView) : nullptr;
}

bool BLTableTarget::emptyDataSetShouldAllowScroll(platform::ScrollView* scrollView)
{
    auto* d = delegateAs<platform::EmptyDataSetSource>();
    // Without an EmptyDataSetSource delegate, the empty-state placeholder does not allow
    // scrolling.
    return d ? d->emptyDataSetShouldAllowScroll(scrollView) : false;
}
