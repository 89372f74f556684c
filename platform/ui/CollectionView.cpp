/*
 * Lays items out as per-section lists of frames, keeps only the cells whose frames meet the
 * visible rect attached to the scroll view's content view, and tracks a selection set keyed by
 * index path. computeLayout builds m_sections from the data source's counts and the delegate's
 * sizes and insets; tile then recycles cells that left the visible rect and asks the data source
 * for cells that came into it. reloadData, insert and delete recycle every visible cell and
 * recompute before tiling, and a cell's press and release route a tap back through tapCell into
 * the selection logic. Nothing is laid out or tiled until reloadData or an insert or delete sets
 * m_loaded.
 */
#include "platform/ui/CollectionView.h"

#include <QMouseEvent>

#include <algorithm>

namespace platform {

// ---- Cell --------------------------------------------------------------------

CollectionViewCell::CollectionViewCell(const QString& reuseIdentifier, QWidget* parent)
    : View(parent)
    , m_reuseIdentifier(reuseIdentifier)
    , m_contentView(new View(this))
{
    m_contentView->setObjectName(QStringLiteral("contentView"));
}

// tile parents cells to contentView(), so the collection view is an ancestor rather than the
// direct parent; walks up the chain and returns null when no ancestor casts to CollectionView.
CollectionView* CollectionViewCell::collectionView() const
{
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (auto* view = qobject_cast<CollectionView*>(p))
            return view;
    }
    return nullptr;
}

// Only stores the flag; it is virtual, so the calls from tile and the selection methods reach a
// subclass override that restyles the cell.
void CollectionViewCell::setSelected(bool selected)
{
    m_selected = selected;
}

void CollectionViewCell::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
}

void CollectionViewCell::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    // Keeps the content view filling the cell after every resize.
    setFrame(m_contentView, bounds(this));
}

void CollectionViewCell::mousePressEvent(QMouseEvent* event)
{
    // When the tracker does not take the press, the event goes on to View's handler; a taken press
    // is accepted here so it stops at the cell.
    if (!m_tap.press(event)) {
        View::mousePressEvent(event);
        return;
    }
    setHighlighted(true);
    event->accept();
}

void CollectionViewCell::mouseMoveEvent(QMouseEvent* event)
{
    // A true result from the tracker's move drops the highlight; the event reaches View's handler
    // either way.
    if (m_tap.move(event))
        setHighlighted(false);
    View::mouseMoveEvent(event);
}

void CollectionViewCell::mouseReleaseEvent(QMouseEvent* event)
{
    // A release with no tracked press is not ours and goes on to View's handler.
    if (!m_tap.isPressed()) {
        View::mouseReleaseEvent(event);
        return;
    }
    setHighlighted(false);
    CollectionView* view = collectionView();
    // The highlight is cleared first in every case; a tap counts only if the tracker accepts the
    // release, the cell sits inside a collection view, and that view is neither dragging nor
    // decelerating, so a scroll that began on a cell selects nothing.
    if (m_tap.release(event, this) && view && !view->isDragging() && !view->isDecelerating())
        view->tapCell(this);
    event->accept();
}

// ---- Delegate defaults ----------------------------------------------------------

QSizeF CollectionViewDelegate::sizeForItemAtIndexPath(CollectionView* collectionView, const IndexPath&)
{
    // computeLayout calls this per item whenever a delegate is set, so a delegate that does not
    // override it gets the same sizes as having no delegate.
    return collectionView->collectionViewLayout().itemSize;
}

EdgeInsets CollectionViewDelegate::insetForSectionAtIndex(CollectionView* collectionView, int)
{
    // As with the item size, an override-free delegate yields the layout's shared inset for every
    // section.
    return collectionView->collectionViewLayout().sectionInset;
}

// ---- CollectionView --------------------------------------------------------------

CollectionView::CollectionView(const CollectionViewFlowLayout& layout, QWidget* parent)
    : ScrollView(parent)
    , m_layout(layout)
{
}

CollectionView::~CollectionView() = default;

void CollectionView::setCollectionViewLayout(const CollectionViewFlowLayout& layout)
{
    m_layout = layout;
    // Before the first reload the layout is only stored; after it, frames are recomputed and tile
    // reframes the cells still on screen instead of recycling them.
    if (m_loaded) {
        computeLayout();
        tile();
    }
}

void CollectionView::setCollectionDelegate(CollectionViewDelegate* delegate)
{
    // The same object serves as the collection delegate and, since CollectionViewDelegate derives
    // from ScrollViewDelegate, as the scroll delegate.
    m_collectionDelegate.reset(delegate);
    setDelegate(delegate);
}

void CollectionView::registerCellClass(const QString& reuseIdentifier, CellFactory factory)
{
    m_pool.registerFactory(reuseIdentifier, std::move(factory));
}

CollectionViewCell* CollectionView::dequeueReusableCellWithReuseIdentifier(const QString& reuseIdentifier,
                                                                            const IndexPath&)
{
    // The index path is ignored; the cell is chosen by identifier alone.
    return m_pool.takeOrMake(reuseIdentifier);
}

int CollectionView::numberOfItemsInSection(int section) const
{
    // Out-of-range sections, negative ones included, report zero items, which makes isValid reject
    // them.
    if (section < 0 || section >= int(m_sections.size()))
        return 0;
    return int(m_sections[size_t(section)].size());
}

bool CollectionView::isValid(const IndexPath& indexPath) const
{
    return indexPath.row >= 0 && indexPath.row < numberOfItemsInSection(indexPath.section);
}

QRectF CollectionView::frameForItemAtIndexPath(const IndexPath& indexPath) const
{
    // A null QRectF stands for "no such item"; tile and scrollToItemAtIndexPath test for it.
    return isValid(indexPath) ? m_sections[size_t(indexPath.section)][size_t(indexPath.row)] : QRectF();
}

// Example, vertical, width 320, insets left and right 10 (crossAvailable 300), items 90 wide,
// spacing 10: a line takes 90, 190, 290 and breaks at 390; with items left over it is full, so
// spacing is max(10, (300 - 270) / 2) = 15 and items sit at x 10, 115, 220, the last ending at
// 310.
void CollectionView::computeLayout()
{
    m_sections.clear();
    CollectionViewDataSource* source = m_dataSource.get();
    CollectionViewDelegate* delegate = m_collectionDelegate.get();
    const bool horizontal = m_layout.scrollDirection == CollectionViewFlowLayout::ScrollDirection::Horizontal;
    // Work in (main, cross) coordinates: main runs along the lines' stacking
    // (down for vertical, right for horizontal), cross along a line.
    const double crossExtent = horizontal ? height() : width();
    double cursor = 0;
    // Without a data source there are no sections and the content size is zero along the main
    // axis; a negative section count is clamped to zero.
    const int sections = source ? std::max(0, source->numberOfSectionsInCollectionView(this)) : 0;
    for (int s = 0; s < sections; ++s) {
        const EdgeInsets inset = delegate ? delegate->insetForSectionAtIndex(this, s) : m_layout.sectionInset;
        const double crossStart = horizontal ? inset.top : inset.left;
        const double crossAvailable = crossExtent - crossStart - (horizontal ? inset.bottom : inset.right);
        // cursor carries on across sections, so each section starts below (or right of) the
        // previous one's trailing inset plus its own leading inset.
        cursor += horizontal ? inset.left : inset.top;
        const int count = std::max(0, source->numberOfItemsInSection(this, s));
        std::vector<QSizeF> sizes;
        for (int i = 0; i < count; ++i)
            sizes.push_back(delegate ? delegate->sizeForItemAtIndexPath(this, {s, i}) : m_layout.itemSize);
        std::vector<QRectF> frames(static_cast<size_t>(count));
        // Starts at the minimum, so a section whose only line is partial uses the minimum spacing.
        double lastSpacing = m_layout.minimumInteritemSpacing;
        int i = 0;
        bool firstLine = true;
        // An empty section ends right after its leading inset, so its frame list is empty but both
        // insets still add to the content size.
        double sectionEnd = cursor;
        while (i < count) {
            // Gather one line.
            int end = i;
            double used = 0;
            double lineMain = 0;
            while (end < count) {
                const double cross = horizontal ? sizes[size_t(end)].height() : sizes[size_t(end)].width();
                const double need = used + (end > i ? m_layout.minimumInteritemSpacing : 0) + cross;
                // The first item of a line is always taken, even when wider than crossAvailable,
                // so each line holds at least one item and the loop advances; the 1e-6 slack keeps
                // an exact fit on the line despite rounding.
                if (end > i && need > crossAvailable + 1e-6)
                    break;
                used = need;
                lineMain = std::max(lineMain, horizontal ? sizes[size_t(end)].width() : sizes[size_t(end)].height());
                ++end;
            }
            const int n = end - i;
            // A line is full when items remain after it, that is, when it ended for lack of room.
            const bool full = end < count;
            double spacing = m_layout.minimumInteritemSpacing;
            if (n > 1 && full) {
                double sum = 0;
                for (int k = i; k < end; ++k)
                    sum += horizontal ? sizes[size_t(k)].height() : sizes[size_t(k)].width();
                spacing = std::max(spacing, (crossAvailable - sum) / (n - 1));
                lastSpacing = spacing;
            } else if (n > 1) {
                spacing = lastSpacing;
            }
            if (!firstLine)
                cursor += m_layout.minimumLineSpacing;
            firstLine = false;
            double crossPos = crossStart;
            for (int k = i; k < end; ++k) {
                const QSizeF size = sizes[size_t(k)];
                const double itemMain = horizontal ? size.width() : size.height();
                const double mainPos = cursor + (lineMain - itemMain) / 2;
                frames[size_t(k)] = horizontal ? QRectF(mainPos, crossPos, size.width(), size.height())
                                               : QRectF(crossPos, mainPos, size.width(), size.height());
                crossPos += (horizontal ? size.height() : size.width()) + spacing;
            }
            cursor += lineMain;
            sectionEnd = cursor;
            i = end;
        }
        cursor = sectionEnd + (horizontal ? inset.right : inset.bottom);
        m_sections.push_back(std::move(frames));
    }
    // The cross extent of the content always equals the view's own width or height, so only the
    // main axis scrolls.
    setContentSize(horizontal ? QSizeF(cursor, height()) : QSizeF(width(), cursor));
}

void CollectionView::recycle(CollectionViewCell* cell)
{
    // Null is accepted because m_visible holds QPointers that go null when a cell is destroyed
    // elsewhere.
    if (!cell)
        return;
    // The cell is hidden and unhighlighted but keeps its parent, so it still counts in
    // liveCellCount while pooled.
    cell->hide();
    cell->setHighlighted(false);
    m_pool.put(cell);
}

void CollectionView::recycleAll()
{
    for (const QPointer<CollectionViewCell>& cell : std::as_const(m_visible))
        recycle(cell);
    // Cleared after the loop, since recycle does not touch m_visible.
    m_visible.clear();
}

void CollectionView::reloadData()
{
    m_loaded = true;
    recycleAll();
    // Unlike insert and delete, a full reload drops the whole selection.
    m_selected.clear();
    computeLayout();
    tile();
}

void CollectionView::reloadItemsAtIndexPaths(const QList<IndexPath>& indexPaths)
{
    for (const IndexPath& path : indexPaths) {
        // Only visible cells for the given paths are recycled and tile asks the data source again;
        // frames are not recomputed, so item sizes stay as they were and off-screen paths are
        // ignored.
        if (QPointer<CollectionViewCell> cell = m_visible.take(path))
            recycle(cell);
    }
    tile();
}

void CollectionView::insertItemsAtIndexPaths(const QList<IndexPath>& indexPaths)
{
    std::set<IndexPath> selected;
    // Each selected path is mapped through indexPathAfterInserting so the selection follows its
    // items to their new positions.
    for (const IndexPath& path : m_selected)
        selected.insert(indexPathAfterInserting(path, indexPaths));
    relayoutKeepingSelection(selected);
    tile();
}

void CollectionView::deleteItemsAtIndexPaths(const QList<IndexPath>& indexPaths)
{
    std::set<IndexPath> selected;
    for (const IndexPath& path : m_selected) {
        // Paths for which indexPathAfterDeleting gives no value are dropped from the selection.
        if (const auto moved = indexPathAfterDeleting(path, indexPaths))
            selected.insert(*moved);
    }
    relayoutKeepingSelection(selected);
    // Deleting can shrink the content, so the offset is clamped before tile builds its visible
    // rect from it.
    setContentOffset(clampedOffset(contentOffset()));
    tile();
}

void CollectionView::relayoutKeepingSelection(const std::set<IndexPath>& selected)
{
    m_loaded = true;
    recycleAll();
    // Frames are recomputed before the selection is filtered because isValid reads the new
    // m_sections; mapped paths beyond the new item counts are dropped.
    computeLayout();
    m_selected.clear();
    for (const IndexPath& path : selected) {
        if (isValid(path))
            m_selected.insert(path);
    }
    // The new layout may already have shown cells, before the selection moved.
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        if (it.value())
            it.value()->setSelected(m_selected.count(it.key()) > 0);
    }
}

void CollectionView::resizeEvent(QResizeEvent* event)
{
    // Frames are recomputed before the event goes to ScrollView, so anything the base class does
    // next reads layout for the new size.
    if (m_loaded)
        computeLayout();
    ScrollView::resizeEvent(event);
}

void CollectionView::layoutContent()
{
    ScrollView::layoutContent();
    // Each layout pass of the scroll view ends by tiling against the current offset.
    tile();
}

void CollectionView::tile()
{
    // m_tiling makes calls back into tile from the data source, setFrame, show or the delegate
    // return at once; before the first load there is nothing to tile.
    if (m_tiling || !m_loaded)
        return;
    m_tiling = true;
    // The visible rect is in content coordinates: the scroll offset plus the view's size.
    const QRectF visible(contentOffset(), QSizeF(size()));
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        const QRectF rect = frameForItemAtIndexPath(it.key());
        // An entry is dropped when its cell was destroyed, its path no longer exists in the new
        // layout, or its frame left the rect; survivors are reframed because the layout may have
        // changed.
        if (!it.value() || rect.isNull() || !rect.intersects(visible)) {
            recycle(it.value());
            it = m_visible.erase(it);
        } else {
            setFrame(it.value(), rect);
            ++it;
        }
    }
    CollectionViewDataSource* source = m_dataSource.get();
    CollectionViewDelegate* delegate = m_collectionDelegate.get();
    for (int s = 0; source && s < int(m_sections.size()); ++s) {
        const auto& frames = m_sections[size_t(s)];
        for (int i = 0; i < int(frames.size()); ++i) {
            const IndexPath path{s, i};
            // Every frame is scanned; off-screen items and paths already showing a cell are
            // skipped.
            if (!frames[size_t(i)].intersects(visible) || m_visible.contains(path))
                continue;
            CollectionViewCell* cell = source->cellForItemAtIndexPath(this, path);
            // A null cell from the data source is replaced by a plain cell so the path still gets
            // a visible entry.
            if (!cell)
                cell = new CollectionViewCell;
            // Every displayed cell is passed to m_pool.forget, whether it came from dequeue or was
            // built directly by the data source.
            m_pool.forget(cell);
            m_visible.insert(path, cell);
            if (cell->parentWidget() != contentView())
                cell->setParent(contentView());
            setFrame(cell, frames[size_t(i)]);
            // The flag is set on every display because a reused cell may still carry another
            // path's state.
            cell->setSelected(m_selected.count(path) > 0);
            cell->show();
            // The delegate sees the cell only after it is framed, given its selection state and
            // shown.
            if (delegate)
                delegate->willDisplayCell(this, cell, path);
        }
    }
    m_tiling = false;
}

CollectionViewCell* CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) const
{
    // Null for any path that has no cell on screen.
    return m_visible.value(indexPath);
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) const
{
    // Linear search over the visible cells; a pooled or foreign cell gives no value.
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        if (it.value() == cell)
            return it.key();
    }
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(const QPointF& point) const
{
    // The point is moved into content coordinates by adding the scroll offset; every frame is
    // scanned and the first that contains it wins.
    const QPointF content = point + contentOffset();
    for (int s = 0; s < int(m_sections.size()); ++s) {
        const auto& frames = m_sections[size_t(s)];
        for (int i = 0; i < int(frames.size()); ++i) {
            if (frames[size_t(i)].contains(content))
                return IndexPath{s, i};
        }
    }
    return std::nullopt;
}

QList<CollectionViewCell*> CollectionView::visibleCells() const
{
    QList<CollectionViewCell*> cells;
    for (const auto& cell : m_visible) {
        if (cell)
            cells.append(cell);
    }
    return cells;
}

QList<IndexPath> CollectionView::indexPathsForVisibleItems() const
{
    // QMap order, sorted by path; a key may remain whose cell was destroyed until the next tile.
    return m_visible.keys();
}

int CollectionView::liveCellCount() const
{
    // Counts every direct cell child of the content view, so pooled hidden cells are included
    // alongside visible ones.
    return int(contentView()->findChildren<CollectionViewCell*>(QString(), Qt::FindDirectChildrenOnly).size());
}

void CollectionView::scrollToItemAtIndexPath(const IndexPath& indexPath, ScrollPosition position, bool animated)
{
    const QRectF rect = frameForItemAtIndexPath(indexPath);
    if (!rect.isNull())
        scrollRectToPosition(rect, position, animated);
}

QList<IndexPath> CollectionView::indexPathsForSelectedItems() const
{
    // Returned in the set's sorted order.
    return QList<IndexPath>(m_selected.begin(), m_selected.end());
}

void CollectionView::selectItemAtIndexPath(const IndexPath& indexPath, bool animated, ScrollPosition position)
{
    if (!isValid(indexPath))
        return;
    if (!m_allowsMultipleSelection) {
        // Iterates a copy because deselectItemAtIndexPath erases from m_selected; unlike tapCell,
        // no delegate callbacks are made here.
        for (const IndexPath& old : std::set<IndexPath>(m_selected)) {
            if (old != indexPath)
                deselectItemAtIndexPath(old, false);
        }
    }
    m_selected.insert(indexPath);
    if (CollectionViewCell* cell = cellForItemAtIndexPath(indexPath))
        cell->setSelected(true);
    if (position != ScrollPosition::None)
        scrollToItemAtIndexPath(indexPath, position, animated);
}

// animated is ignored; a path that was not selected just leaves the set unchanged.
void CollectionView::deselectItemAtIndexPath(const IndexPath& indexPath, bool)
{
    m_selected.erase(indexPath);
    if (CollectionViewCell* cell = cellForItemAtIndexPath(indexPath))
        cell->setSelected(false);
}

// Order: a selection gate, path lookup, a toggle-off in multiple mode, the delegate's veto,
// deselection of the others in single mode, then selection. Example, single mode with {0,2}
// selected, tap {0,5}: didDeselect {0,2}, then didSelect {0,5}; tapping {0,5} again selects it
// again and repeats didSelect.
void CollectionView::tapCell(CollectionViewCell* cell)
{
    if (!m_allowsSelection)
        return;
    const std::optional<IndexPath> path = indexPathForCell(cell);
    if (!path)
        return;
    CollectionViewDelegate* delegate = m_collectionDelegate.get();
    // In multiple mode a second tap on a selected item deselects it without consulting
    // shouldSelect.
    if (m_allowsMultipleSelection && m_selected.count(*path)) {
        deselectItemAtIndexPath(*path, false);
        if (delegate)
            delegate->didDeselectItemAtIndexPath(this, *path);
        return;
    }
    if (delegate && !delegate->shouldSelectItemAtIndexPath(this, *path))
        return;
    if (!m_allowsMultipleSelection) {
        for (const IndexPath& old : std::set<IndexPath>(m_selected)) {
            if (old == *path)
                continue;
            deselectItemAtIndexPath(old, false);
            if (delegate)
                delegate->didDeselectItemAtIndexPath(this, old);
        }
    }
    selectItemAtIndexPath(*path, false);
    if (delegate)
        delegate->didSelectItemAtIndexPath(this, *path);
}

} // namespace platform
