/*
 * Implements the table view and its cells. computeLayout turns the data source's counts and the
 * delegate's heights into m_sections, a top-down list of content y positions. tile() then reads
 * that layout and the scroll offset to frame the section header and footer views, hand off-screen
 * cells back to the reuse pool, and ask the data source for rows coming on screen. The selection
 * is kept as one optional index path in the table and copied onto each visible cell. Reload,
 * insert and delete all recycle every cell, drop the section views and recompute the layout before
 * tiling, so tile never reads a stale layout.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/Label.h"

#include <QMouseEvent>
#include <QtDebug>

#include <algorithm>

namespace platform {

namespace {
// Fill of the default selected background that updateSelectionLook creates the first time a cell
// shows its selection without a background of its own.
const QColor kSelectedGrey(0xD9, 0xD9, 0xD9);
// One pixel of the phone's screen.
constexpr double kTableSeparatorHeight = 0.5;
} // namespace

// ---- TableViewCell ---------------------------------------------------------

TableViewCell::TableViewCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : View(parent)
    , m_reuseIdentifier(reuseIdentifier)
    , m_style(style)
    , m_contentView(new View(this))
{
    m_contentView->setObjectName(QStringLiteral("contentView"));
    setBackgroundColor(Qt::white);
}

TableViewCell::~TableViewCell() = default;

// Walks up the parent chain on each call instead of storing the table, so the answer follows the
// cell's current parent; it returns null for a cell not yet placed under a table.
TableView* TableViewCell::tableView() const
{
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (auto* table = qobject_cast<TableView*>(p))
            return table;
    }
    return nullptr;
}

// The content view and selected background are kept filling the cell, and the separator is redrawn
// because its width and bottom edge depend on the cell's size.
void TableViewCell::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    setFrame(m_contentView, bounds(this));
    if (m_selectedBackground)
        setFrame(m_selectedBackground, bounds(this));
    updateSeparator();
}

void TableViewCell::setSeparatorInset(std::optional<EdgeInsets> insets)
{
    m_separatorInset = insets;
    updateSeparator();
}

void TableViewCell::updateSeparator()
{
    TableView* table = tableView();
    if (!table || table->separatorStyle() != TableView::SeparatorStyle::SingleLine) {
        if (m_separator)
            m_separator->hide();
        return;
    }
    if (!m_separator) {
        m_separator = new View(this);
        m_separator->setObjectName(QStringLiteral("separatorView"));
        setUserInteractionEnabled(m_separator, false);
    }
    const EdgeInsets insets = m_separatorInset.value_or(table->separatorInset());
    const double length = width() - insets.left - insets.right;
    m_separator->setBackgroundColor(table->separatorColor());
    setFrame(m_separator,
             QRectF(insets.left, height() - kTableSeparatorHeight, std::max(0.0, length), kTableSeparatorHeight));
    m_separator->setVisible(length > 0);
    // Raised so the line sits above both the content view and the selected background.
    m_separator->raise();
}

void TableViewCell::setSelectionStyle(SelectionStyle style)
{
    m_selectionStyle = style;
    updateSelectionLook();
}

// The old background is deleted later rather than at once. The new one is reparented into the
// cell, lowered behind the content view and sized to the cell.
void TableViewCell::setSelectedBackgroundView(QWidget* view)
{
    if (m_selectedBackground == view)
        return;
    if (m_selectedBackground)
        m_selectedBackground->deleteLater();
    m_selectedBackground = view;
    if (view) {
        view->setParent(this);
        view->lower();
        setFrame(view, bounds(this));
    }
    updateSelectionLook();
}

// The animated flag is not used. The early return means repeated calls, such as the one tile makes
// for every newly shown cell, do not redo the look.
void TableViewCell::setSelected(bool selected, bool)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    updateSelectionLook();
}

void TableViewCell::setHighlighted(bool highlighted, bool)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    updateSelectionLook();
}

// When the look must show and no background exists yet, a grey one is made and passed through
// setSelectedBackgroundView, which calls back into this method. On that second pass the background
// exists, so it is made visible, and the return stops the outer call from setting its visibility
// again.
void TableViewCell::updateSelectionLook()
{
    const bool show = (m_selected || m_highlighted) && m_selectionStyle != SelectionStyle::None;
    // The labels of a cell that shows its selection show their highlighted
    // colours with it.
    for (Label* label : m_contentView->findChildren<Label*>())
        label->setHighlighted(show);
    if (show && !m_selectedBackground) {
        auto* grey = new View;
        grey->setBackgroundColor(kSelectedGrey);
        setSelectedBackgroundView(grey);
        return;
    }
    if (m_selectedBackground)
        m_selectedBackground->setVisible(show);
}

// A press the tap tracker does not take goes on to View unchanged. A press it takes highlights the
// cell and accepts the event.
void TableViewCell::mousePressEvent(QMouseEvent* event)
{
    if (!m_tap.press(event)) {
        View::mousePressEvent(event);
        return;
    }
    setHighlighted(true);
    event->accept();
}

// The highlight is dropped when m_tap.move returns true, and the event is passed on to View in
// either case.
void TableViewCell::mouseMoveEvent(QMouseEvent* event)
{
    if (m_tap.move(event))
        setHighlighted(false);
    View::mouseMoveEvent(event);
}

// Only a press the tracker is holding is handled here. The tap reaches the table only if
// m_tap.release accepts it and the table is neither dragging nor decelerating, so a touch that
// stops a scroll does not select a row.
void TableViewCell::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tap.isPressed()) {
        View::mouseReleaseEvent(event);
        return;
    }
    setHighlighted(false);
    TableView* table = tableView();
    if (m_tap.release(event, this) && table && !table->isDragging() && !table->isDecelerating())
        table->tapCell(this);
    event->accept();
}

// ---- Defaults of the delegate interfaces -----------------------------------

int TableViewDataSource::numberOfSectionsInTableView(TableView*)
{
    // The default for a data source that does not override the section count.
    return 1;
}

// These defaults read the table's current values, so changing rowHeight or the section heights
// only takes effect at the next computeLayout.
double TableViewDelegate::heightForRowAtIndexPath(TableView* tableView, const IndexPath&)
{
    return tableView->rowHeight();
}

double TableViewDelegate::heightForHeaderInSection(TableView* tableView, int)
{
    return tableView->sectionHeaderHeight();
}

double TableViewDelegate::heightForFooterInSection(TableView* tableView, int)
{
    return tableView->sectionFooterHeight();
}

// ---- TableView --------------------------------------------------------------

TableView::TableView(Style style, QWidget* parent)
    : ScrollView(parent)
    , m_style(style)
{
    // The table bounces vertically even when its content is shorter than the view.
    setAlwaysBounceVertical(true);
}

TableView::~TableView() = default;

// Each separator setter updates the visible cells at once. A pooled cell catches up when tile
// calls updateSeparator as it shows the cell again.
void TableView::setSeparatorStyle(SeparatorStyle style)
{
    m_separatorStyle = style;
    updateSeparators();
}

void TableView::setSeparatorColor(const QColor& color)
{
    m_separatorColor = color;
    updateSeparators();
}

void TableView::setSeparatorInset(const EdgeInsets& insets)
{
    m_separatorInset = insets;
    updateSeparators();
}

void TableView::updateSeparators()
{
    // Entries are QPointers, so a cell deleted elsewhere reads as null and is skipped.
    for (const auto& cell : std::as_const(m_visible)) {
        if (cell)
            cell->updateSeparator();
    }
}

void TableView::setTableDelegate(TableViewDelegate* delegate)
{
    m_tableDelegate.reset(delegate);
    setDelegate(delegate);
}

// The previous header is only hidden; it is neither deleted nor reparented. The new one moves into
// the content view, and its current frame height becomes the space above the first section. The
// layout and tiling are then redone so the sections shift to match.
void TableView::setTableHeaderView(QWidget* view)
{
    if (m_tableHeader && m_tableHeader != view)
        m_tableHeader->hide();
    m_tableHeader = view;
    if (view) {
        view->setParent(contentView());
        view->show();
        m_headerHeight = frame(view).height();
    } else {
        m_headerHeight = 0;
    }
    computeLayout();
    tile();
}

// The footer's height is read from its frame in computeLayout, which also places it under the last
// section.
void TableView::setTableFooterView(QWidget* view)
{
    if (m_tableFooter && m_tableFooter != view)
        m_tableFooter->hide();
    m_tableFooter = view;
    if (view) {
        view->setParent(contentView());
        view->show();
    }
    computeLayout();
    tile();
}

// An out-of-range section counts as 0 rows, so isValid rejects any row in it.
int TableView::numberOfRowsInSection(int section) const
{
    if (section < 0 || section >= int(m_sections.size()))
        return 0;
    return int(m_sections[size_t(section)].rowTops.size());
}

bool TableView::isValid(const IndexPath& indexPath) const
{
    return indexPath.section >= 0 && indexPath.section < int(m_sections.size()) && indexPath.row >= 0
        && indexPath.row < numberOfRowsInSection(indexPath.section);
}

bool TableView::isEmpty() const
{
    for (const SectionLayout& section : m_sections) {
        if (!section.rowTops.empty())
            return false;
    }
    return true;
}

// Rebuilds m_sections from scratch. Negative section counts, row counts and heights are clamped to
// 0. Example: a table header 100 high and one section with header 20, rows 44 and 60, and footer
// 10 give section top 100, row tops 120 and 164, and section bottom 234. The content height is
// then 234 plus the table footer.
void TableView::computeLayout()
{
    m_sections.clear();
    if (m_tableHeader)
        m_headerHeight = frame(m_tableHeader).height();
    double y = m_tableHeader ? m_headerHeight : 0;
    TableViewDataSource* source = m_dataSource.get();
    TableViewDelegate* delegate = m_tableDelegate.get();
    // With no data source there are no sections, so source is only dereferenced inside the loop,
    // where it is non-null.
    const int sections = source ? std::max(0, source->numberOfSectionsInTableView(this)) : 0;
    m_sections.reserve(size_t(sections));
    for (int s = 0; s < sections; ++s) {
        SectionLayout layout;
        layout.top = y;
        // Without a delegate, the table's own default heights are used.
        layout.headerHeight = delegate ? delegate->heightForHeaderInSection(this, s) : m_sectionHeaderHeight;
        layout.footerHeight = delegate ? delegate->heightForFooterInSection(this, s) : m_sectionFooterHeight;
        y += std::max(0.0, layout.headerHeight);
        const int rows = std::max(0, source->numberOfRowsInSection(this, s));
        layout.rowTops.reserve(size_t(rows));
        layout.rowHeights.reserve(size_t(rows));
        for (int r = 0; r < rows; ++r) {
            const double h = std::max(0.0, delegate ? delegate->heightForRowAtIndexPath(this, {s, r}) : m_rowHeight);
            layout.rowTops.push_back(y);
            layout.rowHeights.push_back(h);
            y += h;
        }
        y += std::max(0.0, layout.footerHeight);
        m_sections.push_back(std::move(layout));
    }
    if (m_tableFooter) {
        QRectF footer = frame(m_tableFooter);
        setFrame(m_tableFooter, QRectF(0, y, width(), footer.height()));
        y += footer.height();
    }
    placeTableHeaderAndFooter();
    // The content width follows the table's width, and its height is the final y.
    setContentSize(QSizeF(width(), y));
}

// Only the table header is placed here, at the top left at full width. Its frame is written only
// when the origin or width differs.
void TableView::placeTableHeaderAndFooter()
{
    if (m_tableHeader) {
        const QRectF header = frame(m_tableHeader);
        if (header.topLeft() != QPointF(0, 0) || header.width() != width())
            setFrame(m_tableHeader, QRectF(0, 0, width(), header.height()));
    }
}

// An invalid path gives a null rect. tile uses that to drop cells whose rows no longer exist, and
// scrollToRowAtIndexPath uses it to skip scrolling.
QRectF TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const
{
    if (!isValid(indexPath))
        return {};
    const SectionLayout& section = m_sections[size_t(indexPath.section)];
    return QRectF(0, section.rowTops[size_t(indexPath.row)], width(), section.rowHeights[size_t(indexPath.row)]);
}

QRectF TableView::rectForHeaderInSection(int section) const
{
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    return QRectF(0, m_sections[size_t(section)].top, width(), m_sections[size_t(section)].headerHeight);
}

// The cell is hidden and its selected and highlighted looks cleared, so it carries no state into
// its next row. It stays parented in the content view, so liveCellCount still counts it.
void TableView::recycle(TableViewCell* cell)
{
    if (!cell)
        return;
    cell->hide();
    cell->setSelected(false);
    cell->setHighlighted(false);
    m_reusePool.put(cell);
}

void TableView::recycleAllCells()
{
    for (const QPointer<TableViewCell>& cell : std::as_const(m_visible))
        recycle(cell);
    m_visible.clear();
}

// Section views are deleted later, and both maps are emptied so tile asks the delegate for fresh
// views.
void TableView::clearSectionViews()
{
    for (const QPointer<QWidget>& view : std::as_const(m_headerViews)) {
        if (view)
            view->deleteLater();
    }
    for (const QPointer<QWidget>& view : std::as_const(m_footerViews)) {
        if (view)
            view->deleteLater();
    }
    m_headerViews.clear();
    m_footerViews.clear();
}

// Cells go back to the pool before the layout is recomputed, so the tile that follows can reuse
// them for the new rows.
void TableView::reloadData()
{
    recycleAllCells();
    clearSectionViews();
    m_selected.reset();
    computeLayout();
    tile();
}

// When the table is empty and no placeholder shows, the delegate is asked for a view only if it
// also implements EmptyDataSetSource. A null view leaves the table as it is. The scroll setting is
// saved before the source's answer is applied and is restored when the placeholder is removed. If
// a placeholder already shows, it is only raised.
void TableView::reloadDataWithEmptyCheck()
{
    reloadData();
    if (isEmpty()) {
        if (!m_emptyView) {
            auto* source = dynamic_cast<EmptyDataSetSource*>(m_tableDelegate.get());
            QWidget* view = source ? source->customViewForEmptyDataSet(this) : nullptr;
            if (!view)
                return;
            m_emptyView = view;
            m_savedScrollEnabled = isScrollEnabled();
            setScrollEnabled(source->emptyDataSetShouldAllowScroll(this));
            // A view that already has an object name keeps it.
            view->setObjectName(view->objectName().isEmpty() ? QStringLiteral("emptyDataSetView") : view->objectName());
            addSubview(contentView(), view);
            // The placeholder covers the table's size from the content origin, and layoutContent
            // refits it when the table resizes.
            setFrame(view, QRectF(QPointF(0, 0), QSizeF(size())));
        } else {
            m_emptyView->raise();
        }
        return;
    }
    if (m_emptyView) {
        removeFromSuperview(m_emptyView);
        m_emptyView = nullptr;
        setScrollEnabled(m_savedScrollEnabled);
    }
}

// Only the selected path is shifted through indexPathAfterInserting. Every cell is rebuilt from
// the data source, which has already changed.
void TableView::insertRowsAtIndexPaths(const QList<IndexPath>& indexPaths)
{
    std::optional<IndexPath> selected = m_selected;
    if (selected)
        selected = indexPathAfterInserting(*selected, indexPaths);
    relayoutKeepingSelection(selected);
    tile();
}

void TableView::deleteRowsAtIndexPaths(const QList<IndexPath>& indexPaths)
{
    std::optional<IndexPath> selected = m_selected;
    if (selected)
        selected = indexPathAfterDeleting(*selected, indexPaths);
    relayoutKeepingSelection(selected);
    // The vertical offset is clamped to the new maximum, so a shorter table is not left scrolled
    // past its end.
    setContentOffset(QPointF(contentOffset().x(), std::min(contentOffset().y(), maximumContentOffset().y())));
    tile();
}

// The shifted selection is kept only if it still names a row in the new layout; otherwise it is
// cleared.
void TableView::relayoutKeepingSelection(std::optional<IndexPath> selected)
{
    recycleAllCells();
    clearSectionViews();
    computeLayout();
    m_selected = selected && isValid(*selected) ? selected : std::nullopt;
    // The new layout may already have shown cells, before the selection moved.
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        if (it.value())
            it.value()->setSelected(m_selected == it.key());
    }
}

// Only the cells visible at the listed paths are recycled, and tile asks the data source for those
// rows again. Other visible cells and the section views stay and are reframed to the new layout.
void TableView::reloadRowsAtIndexPaths(const QList<IndexPath>& indexPaths)
{
    for (const IndexPath& path : indexPaths) {
        if (QPointer<TableViewCell> cell = m_visible.take(path))
            recycle(cell);
    }
    computeLayout();
    tile();
}

void TableView::registerCellClass(const QString& reuseIdentifier, CellFactory factory)
{
    m_reusePool.registerFactory(reuseIdentifier, std::move(factory));
}

TableViewCell* TableView::dequeueReusableCellWithIdentifier(const QString& reuseIdentifier)
{
    return m_reusePool.take(reuseIdentifier);
}

TableViewCell* TableView::dequeueReusableCellWithIdentifier(const QString& reuseIdentifier, const IndexPath&)
{
    return m_reusePool.takeOrMake(reuseIdentifier);
}

// Null when the row has no cell on screen.
TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const
{
    return m_visible.value(indexPath);
}

// A linear scan of the visible cells. A pooled cell, or a cell of another table, gives nullopt.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const
{
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        if (it.value() == cell)
            return it.key();
    }
    return std::nullopt;
}

// The point is in content coordinates. upper_bound finds the first row top above y, and the row
// before it is the candidate, which must also contain y. Example: with tops 120 and 164, heights
// 44 and 60 and a footer of 10, y = 170 gives row 1. y = 230 falls in the footer, since 230 is not
// below 224, so no row is found.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(const QPointF& point) const
{
    for (int s = 0; s < int(m_sections.size()); ++s) {
        const SectionLayout& section = m_sections[size_t(s)];
        if (section.rowTops.empty() || point.y() < section.rowTops.front() || point.y() >= section.bottom())
            continue;
        auto it = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), point.y());
        const int row = int(it - section.rowTops.begin()) - 1;
        if (row >= 0 && point.y() < section.rowTops[size_t(row)] + section.rowHeights[size_t(row)])
            return IndexPath{s, row};
    }
    return std::nullopt;
}

// Cells deleted while still listed are left out.
QList<TableViewCell*> TableView::visibleCells() const
{
    QList<TableViewCell*> cells;
    for (const QPointer<TableViewCell>& cell : m_visible) {
        if (cell)
            cells.append(cell);
    }
    return cells;
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const
{
    return m_visible.keys();
}

// Only cells parented directly in the content view are counted.
int TableView::liveCellCount() const
{
    return int(contentView()->findChildren<TableViewCell*>(QString(), Qt::FindDirectChildrenOnly).size());
}

// The placeholder is refitted to the new size, and the cells are retiled for the new bounds.
void TableView::layoutContent()
{
    ScrollView::layoutContent();
    if (m_emptyView)
        setFrame(m_emptyView, QRectF(QPointF(0, 0), QSizeF(size())));
    tile();
}

QRectF TableView::sectionHeaderFrame(const SectionLayout& section) const
{
    QRectF frame(0, section.top, width(), section.headerHeight);
    if (m_style != Style::Plain)
        return frame;
    // A plain table pins the header under the top edge (below the inset, so
    // under a refreshing pull-down header) while its section scrolls past,
    // until the section's end pushes it up.
    const double pinnedTop = contentOffset().y() + contentInset().top;
    // Example: section top 100, header 20, footer 10, bottom 500 and top inset 0 give lowest =
    // 470. At offset 300 the header sits at 300; at offset 480 it is held at 470, so the section's
    // end pushes it up.
    const double lowest = section.bottom() - section.footerHeight - section.headerHeight;
    frame.moveTop(std::max(section.top, std::min(pinnedTop, lowest)));
    return frame;
}

// A nested call made while tiling returns at once.
void TableView::tile()
{
    if (m_tiling)
        return;
    m_tiling = true;
    placeTableHeaderAndFooter();
    // The visible band runs from the offset's y to that y plus the view's height, in content
    // coordinates.
    const double top = contentOffset().y();
    const double bottom = top + height();
    TableViewDataSource* source = m_dataSource.get();
    TableViewDelegate* delegate = m_tableDelegate.get();

    // Rows that left the screen go back to the pool first, so that the
    // rows coming in reuse them.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        const QRectF rect = rectForRowAtIndexPath(it.key());
        // A cell is dropped when it was deleted, when its row no longer exists, or when its row
        // lies entirely outside the band.
        if (!it.value() || rect.isNull() || rect.bottom() <= top || rect.top() >= bottom) {
            recycle(it.value());
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }

    for (int s = 0; s < int(m_sections.size()); ++s) {
        const SectionLayout& section = m_sections[size_t(s)];
        const bool sectionVisible = section.bottom() > top && section.top < bottom;
        // Section header and footer views.
        const QRectF headerRect = sectionHeaderFrame(section);
        // A header view is requested once per section and cached even when the delegate returns
        // null, so the delegate is not asked again until clearSectionViews runs. It is reframed on
        // every pass because its pinned position moves with the scroll.
        if (sectionVisible && section.headerHeight > 0 && headerRect.bottom() > top && delegate) {
            if (!m_headerViews.contains(s)) {
                QWidget* view = delegate->viewForHeaderInSection(this, s);
                m_headerViews.insert(s, view);
                if (view)
                    addSubview(contentView(), view);
            }
            // Rows are lowered as they are shown, so a pinned header stays
            // in front of them without being raised on every scroll step.
            if (QWidget* view = m_headerViews.value(s))
                setFrame(view, headerRect);
        }
        // The footer occupies the last footerHeight of the section, ending at the section's
        // bottom.
        const QRectF footerRect(0, section.bottom() - section.footerHeight, width(), section.footerHeight);
        if (sectionVisible && section.footerHeight > 0 && footerRect.top() < bottom && delegate) {
            if (!m_footerViews.contains(s)) {
                QWidget* view = delegate->viewForFooterInSection(this, s);
                m_footerViews.insert(s, view);
                if (view)
                    addSubview(contentView(), view);
            }
            if (QWidget* view = m_footerViews.value(s))
                setFrame(view, footerRect);
        }
        // Rows need a data source.
        if (!sectionVisible || section.rowTops.empty() || !source)
            continue;
        // First row whose bottom is below the top edge.
        auto first = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), top);
        // Example: with tops 0, 44 and 88 and the band's top at 50, upper_bound lands on index 2,
        // so tiling starts at row 1, which crosses the top edge.
        int row = std::max(0, int(first - section.rowTops.begin()) - 1);
        for (; row < int(section.rowTops.size()); ++row) {
            const double rowTop = section.rowTops[size_t(row)];
            const double rowHeight = section.rowHeights[size_t(row)];
            if (rowTop >= bottom)
                break;
            // Rows of zero height never get a cell.
            if (rowTop + rowHeight <= top || rowHeight <= 0)
                continue;
            const IndexPath path{s, row};
            const QRectF rect(0, rowTop, width(), rowHeight);
            // A row that is already shown only gets its frame updated, since the layout may have
            // moved it.
            if (TableViewCell* shown = m_visible.value(path)) {
                setFrame(shown, rect);
                continue;
            }
            // When the data source returns null, a plain empty cell stands in.
            TableViewCell* cell = source->cellForRowAtIndexPath(this, path);
            if (!cell)
                cell = new TableViewCell;
            m_visible.insert(path, cell);
            // Whether the cell came from the pool or was newly made, it is passed to forget before
            // it is shown.
            m_reusePool.forget(cell);
            if (cell->parentWidget() != contentView())
                cell->setParent(contentView());
            setFrame(cell, rect);
            cell->updateSeparator();
            // Set on every newly shown cell, because recycle cleared any earlier selection look.
            cell->setSelected(m_selected && *m_selected == path);
            cell->show();
            cell->lower();
            if (delegate)
                delegate->willDisplayCell(this, cell, path);
        }
    }
    // Raised after the rows and header views so the placeholder stays on top.
    if (m_emptyView)
        m_emptyView->raise();
    m_tiling = false;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, ScrollPosition position, bool animated)
{
    const QRectF rect = rectForRowAtIndexPath(indexPath);
    if (!rect.isNull())
        scrollRectToPosition(rect, position, animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const
{
    return m_selected;
}

// An invalid path is ignored, and the delegate is not told. A selected row that is off screen gets
// its look when tile later shows its cell.
void TableView::selectRowAtIndexPath(const IndexPath& indexPath, bool animated, ScrollPosition position)
{
    if (!isValid(indexPath))
        return;
    if (m_selected && *m_selected != indexPath) {
        if (TableViewCell* old = cellForRowAtIndexPath(*m_selected))
            old->setSelected(false, animated);
    }
    m_selected = indexPath;
    if (TableViewCell* cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(true, animated);
    if (position != ScrollPosition::None)
        scrollToRowAtIndexPath(indexPath, position, animated);
}

// A visible cell at the path is unselected even when it is not the table's selected row. The
// stored selection is cleared only when it matches the path.
void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    if (TableViewCell* cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(false, animated);
    if (m_selected && *m_selected == indexPath)
        m_selected.reset();
}

// Ignored when selection is off or the cell is not visible. The old row is deselected and the
// delegate told of it before the new row is selected and didSelect is sent. Tapping the already
// selected row sends didSelect again without a deselect.
void TableView::tapCell(TableViewCell* cell)
{
    if (!m_allowsSelection)
        return;
    const std::optional<IndexPath> path = indexPathForCell(cell);
    if (!path)
        return;
    if (m_selected && *m_selected != *path) {
        const IndexPath old = *m_selected;
        deselectRowAtIndexPath(old, false);
        if (auto* d = m_tableDelegate.get())
            d->didDeselectRowAtIndexPath(this, old);
    }
    selectRowAtIndexPath(*path, false);
    if (auto* d = m_tableDelegate.get())
        d->didSelectRowAtIndexPath(this, *path);
}

} // namespace platform
