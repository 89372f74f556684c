/*
 * Wraps either a TableView or a CollectionView found by qobject_cast and forwards each question to
 * whichever is set. of() returns a list only when one of them is set, so the other methods use the
 * other pointer without a null check.
 */
#include "platform/automation/RowList.h"

#include "platform/automation/WidgetFacts.h"

#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"

#include <algorithm>

namespace platform {

std::optional<RowList> RowList::of(QWidget* widget, QString* error)
{
    RowList list;
    list.m_table = qobject_cast<TableView*>(widget);
    list.m_collection = qobject_cast<CollectionView*>(widget);
    if (list.m_table || list.m_collection)
        return list;
    // A null widget gets no message, since it has no name or class to report.
    if (error && widget) {
        *error = QStringLiteral("\"%1\" is a %2, not a table or collection")
                     .arg(widget->objectName(), WidgetFacts::className(widget));
    }
    return std::nullopt;
}

int RowList::sections() const
{
    return m_table ? m_table->numberOfSections() : m_collection->numberOfSections();
}

int RowList::count(int section) const
{
    // Out-of-range sections count as empty, so contains() is false for them without asking the
    // view.
    if (section < 0 || section >= sections())
        return 0;
    return m_table ? m_table->numberOfRowsInSection(section) : m_collection->numberOfItemsInSection(section);
}

bool RowList::contains(const IndexPath& path) const
{
    // For example, with 3 rows in section 1, rows 0 to 2 pass, while row 3 or -1 fails.
    return path.row >= 0 && path.row < count(path.section);
}

QList<IndexPath> RowList::visible() const
{
    QList<IndexPath> shown = m_table ? m_table->indexPathsForVisibleRows() : m_collection->indexPathsForVisibleItems();
    // Sorted by IndexPath's own ordering, so callers get the same order whatever order the view
    // hands back.
    std::sort(shown.begin(), shown.end());
    return shown;
}

QWidget* RowList::cell(const IndexPath& path) const
{
    if (m_table)
        return m_table->cellForRowAtIndexPath(path);
    return m_collection->cellForItemAtIndexPath(path);
}

void RowList::scrollToVisible(const IndexPath& path) const
{
    // Position None and no animation make the view scroll only as far as needed, at once.
    if (m_table)
        m_table->scrollToRowAtIndexPath(path, ScrollView::ScrollPosition::None, false);
    else
        m_collection->scrollToItemAtIndexPath(path, ScrollView::ScrollPosition::None, false);
}

} // namespace platform
