/*
 * Declares the cell, the flow-layout parameters, the data-source and delegate interfaces, and the
 * view that ties them together. The view pulls counts and cells from the data source and sizes and
 * insets from the delegate, then keeps frames, visible cells and the selection itself. Both data
 * source and delegate are held through WeakDelegate rather than owned, and nothing is laid out
 * until reloadData or an insert or delete.
 */
#pragma once
// The platform's collection view with a flow layout: items of a fixed (or
// per-item) size in lines, vertical lines of rows or horizontal columns,
// each section after the previous one with its own insets, cells reused by
// identifier (only the cells on screen are shown), selection, taps, and
// paging through the scroll view. Main thread only.
#include "platform/WeakDelegate.h"
#include "platform/ui/CellReusePool.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapTracker.h"

#include <QHash>
#include <QMap>
#include <QPointer>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace platform {

class CollectionView;

// A view whose content view fills it, which highlights on press and reports a completed tap to the
// enclosing collection view through tapCell.
class CollectionViewCell : public View {
    Q_OBJECT
public:
    explicit CollectionViewCell(const QString& reuseIdentifier = QString(), QWidget* parent = nullptr);

    // Fixed at construction; the reuse pool and registered factories are keyed by it.
    QString reuseIdentifier() const { return m_reuseIdentifier; }
    View* contentView() const { return m_contentView; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    virtual void prepareForReuse() {}
    // Null while no ancestor is a collection view.
    CollectionView* collectionView() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_reuseIdentifier;
    View* m_contentView = nullptr;
    bool m_selected = false;
    bool m_highlighted = false;
    // Follows one press through move and release; a release it accepts becomes a tap.
    TapTracker m_tap;
};

// Defaults: 50 by 50 items, 10 between items in a line and 10 between lines, no insets, vertical
// scrolling.
struct CollectionViewFlowLayout {
    enum class ScrollDirection { Vertical, Horizontal };
    // Every item's size when there is no delegate, and the delegate's default size.
    QSizeF itemSize = QSizeF(50, 50);
    // The least gap between items in a line; full lines stretch it so their last item meets the
    // trailing inset.
    double minimumInteritemSpacing = 10;
    // The gap between consecutive lines of one section, not between sections.
    double minimumLineSpacing = 10;
    // Main-axis insets pad each section's start and end; cross-axis insets narrow the room each
    // line has.
    EdgeInsets sectionInset;
    ScrollDirection scrollDirection = ScrollDirection::Vertical;
};

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    // One section unless overridden; negative counts are treated as zero by the layout.
    virtual int numberOfSectionsInCollectionView(CollectionView* collectionView) { return 1; }
    virtual int numberOfItemsInSection(CollectionView* collectionView, int section) = 0;
    // A null result is replaced by a plain cell.
    virtual CollectionViewCell* cellForItemAtIndexPath(CollectionView* collectionView, const IndexPath& indexPath) = 0;
};

class CollectionViewDelegate : public ScrollViewDelegate {
public:
    // Defaults: the layout's item size and section inset.
    virtual QSizeF sizeForItemAtIndexPath(CollectionView* collectionView, const IndexPath& indexPath);
    virtual EdgeInsets insetForSectionAtIndex(CollectionView* collectionView, int section);
    // Consulted only for taps; selectItemAtIndexPath does not ask.
    virtual bool shouldSelectItemAtIndexPath(CollectionView* collectionView, const IndexPath& indexPath) { return true; }
    virtual void didSelectItemAtIndexPath(CollectionView* collectionView, const IndexPath& indexPath) {}
    virtual void didDeselectItemAtIndexPath(CollectionView* collectionView, const IndexPath& indexPath) {}
    // Called after the cell has been framed, given its selection state and shown.
    virtual void willDisplayCell(CollectionView* collectionView, CollectionViewCell* cell, const IndexPath& indexPath) {}
};

class CollectionView : public ScrollView {
    Q_OBJECT
public:
    using CellFactory = std::function<CollectionViewCell*(const QString& reuseIdentifier)>;

    // The layout is copied; later changes go through setCollectionViewLayout.
    explicit CollectionView(const CollectionViewFlowLayout& layout = {}, QWidget* parent = nullptr);
    ~CollectionView() override;

    const CollectionViewFlowLayout& collectionViewLayout() const { return m_layout; }
    void setCollectionViewLayout(const CollectionViewFlowLayout& layout);

    CollectionViewDataSource* dataSource() const { return m_dataSource.get(); }
    // Does not reload; call reloadData afterwards.
    void setDataSource(CollectionViewDataSource* dataSource) { m_dataSource.reset(dataSource); }
    CollectionViewDelegate* collectionDelegate() const { return m_collectionDelegate.get(); }
    // Also the scroll delegate.
    void setCollectionDelegate(CollectionViewDelegate* delegate);

    bool allowsSelection() const { return m_allowsSelection; }
    // Gates taps only; selectItemAtIndexPath still selects when this is false.
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    // Turning this off does not trim a selection that already holds several items.
    void setAllowsMultipleSelection(bool allows) { m_allowsMultipleSelection = allows; }

    void registerCellClass(const QString& reuseIdentifier, CellFactory factory);
    // A waiting cell, else one made by the registered factory.
    CollectionViewCell* dequeueReusableCellWithReuseIdentifier(const QString& reuseIdentifier, const IndexPath& indexPath);

    // Recycles every cell, clears the selection, recomputes frames and tiles.
    void reloadData();
    void reloadItemsAtIndexPaths(const QList<IndexPath>& indexPaths);
    // The data source has already changed.
    void insertItemsAtIndexPaths(const QList<IndexPath>& indexPaths);
    void deleteItemsAtIndexPaths(const QList<IndexPath>& indexPaths);

    // Counts reflect the last computeLayout, not the data source's current answers.
    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfItemsInSection(int section) const;
    QRectF frameForItemAtIndexPath(const IndexPath& indexPath) const;
    CollectionViewCell* cellForItemAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell) const;
    // A point in the collection view's own coordinates.
    std::optional<IndexPath> indexPathForItemAtPoint(const QPointF& point) const;
    QList<CollectionViewCell*> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleItems() const;
    // Includes pooled hidden cells as well as visible ones.
    int liveCellCount() const;

    void scrollToItemAtIndexPath(const IndexPath& indexPath, ScrollPosition position, bool animated);

    QList<IndexPath> indexPathsForSelectedItems() const;
    void selectItemAtIndexPath(const IndexPath& indexPath, bool animated, ScrollPosition position = ScrollPosition::None);
    void deselectItemAtIndexPath(const IndexPath& indexPath, bool animated);
    // Public so a cell can report its tap; goes through the delegate's veto and callbacks.
    void tapCell(CollectionViewCell* cell);

protected:
    void layoutContent() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void computeLayout();
    void recycle(CollectionViewCell* cell);
    void recycleAll();
    void relayoutKeepingSelection(const std::set<IndexPath>& selected);
    // Guarded by m_tiling against re-entry and by m_loaded before the first load.
    void tile();
    bool isValid(const IndexPath& indexPath) const;

    CollectionViewFlowLayout m_layout;
    WeakDelegate<CollectionViewDataSource> m_dataSource;
    WeakDelegate<CollectionViewDelegate> m_collectionDelegate;
    bool m_allowsSelection = true;
    bool m_allowsMultipleSelection = false;
    std::vector<std::vector<QRectF>> m_sections; // item frames, content coordinates
    // Ordered by path; a QPointer goes null if its cell is destroyed, and tile then drops the
    // entry.
    QMap<IndexPath, QPointer<CollectionViewCell>> m_visible;
    CellReusePool<CollectionViewCell> m_pool;
    // Sorted set of paths; kept valid against m_sections after inserts and deletes.
    std::set<IndexPath> m_selected;
    bool m_tiling = false;
    // Set by reloadData and by inserts and deletes; until then layout changes and resizes compute
    // nothing.
    bool m_loaded = false;
};

} // namespace platform
