#pragma once
// The platform's table view: sections of rows with variable heights,
// section header and footer views, a table header and footer view, cells
// reused by identifier (only the cells on screen exist as shown widgets,
// the others wait hidden in a small pool for reuse), selection, reload,
// insertion and deletion of rows, and the empty-state placeholder that the
// page supplies (reloadDataWithEmptyCheck).
//
// The data source and delegate are held without ownership. Main thread
// only.
#include "platform/WeakDelegate.h"
#include "platform/ui/CellReusePool.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapTracker.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace platform {

class TableView;

class TableViewCell : public View {
    Q_OBJECT
public:
    enum class Style { Default, Value1, Value2, Subtitle };
    enum class SelectionStyle { None, Blue, Gray, Default };

    explicit TableViewCell(Style style = Style::Default, const QString& reuseIdentifier = QString(),
                           QWidget* parent = nullptr);
    ~TableViewCell() override;

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    Style style() const { return m_style; }
    // Where a cell's own views go; it fills the cell.
    View* contentView() const { return m_contentView; }

    SelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(SelectionStyle style);
    // Shown behind the content while the cell is selected or highlighted
    // (unless the selection style is None); a grey one by default.
    QWidget* selectedBackgroundView() const { return m_selectedBackground; }
    void setSelectedBackgroundView(QWidget* view);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    int accessoryType() const { return m_accessoryType; }
    void setAccessoryType(int type) { m_accessoryType = type; }

    // The cell's own separator insets in place of the table's (a left
    // inset past the cell's width hides its line); unset, the table's.
    std::optional<EdgeInsets> separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(std::optional<EdgeInsets> insets);
    // The line along the cell's bottom edge, over its content, while the
    // table's separator style is SingleLine; null until first needed.
    QWidget* separatorView() const { return m_separator; }
    void updateSeparator();

    // Called when the table hands the cell out again.
    virtual void prepareForReuse() {}

    TableView* tableView() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateSelectionLook();

    QString m_reuseIdentifier;
    Style m_style;
    View* m_contentView = nullptr;
    SelectionStyle m_selectionStyle = SelectionStyle::Default;
    QPointer<QWidget> m_selectedBackground;
    bool m_selected = false;
    bool m_highlighted = false;
    int m_accessoryType = 0;
    std::optional<EdgeInsets> m_separatorInset;
    QPointer<View> m_separator;
    TapTracker m_tap;
};

// Makes the cells. A list whose counts and heights come from elsewhere (a
// table described by nodes) adopts this alone.
class TableViewCellSource {
public:
    virtual ~TableViewCellSource() = default;
    // Null gives an empty cell.
    virtual TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) = 0;
};

// Counts the sections and rows and makes the cells.
class TableViewDataSource : public TableViewCellSource {
public:
    // One section unless answered.
    virtual int numberOfSectionsInTableView(TableView* tableView);
    virtual int numberOfRowsInSection(TableView* tableView, int section) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    // Defaults: the table's rowHeight, sectionHeaderHeight and
    // sectionFooterHeight.
    virtual double heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath);
    virtual double heightForHeaderInSection(TableView* tableView, int section);
    virtual double heightForFooterInSection(TableView* tableView, int section);
    // The table takes the views it is given.
    virtual QWidget* viewForHeaderInSection(TableView* tableView, int section) { return nullptr; }
    virtual QWidget* viewForFooterInSection(TableView* tableView, int section) { return nullptr; }
    virtual void willDisplayCell(TableView* tableView, TableViewCell* cell, const IndexPath& indexPath) {}
    virtual void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {}
    virtual void didDeselectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {}
};

// The empty-state placeholder's questions, asked of the table's delegate
// when it adopts this interface.
class EmptyDataSetSource {
public:
    virtual ~EmptyDataSetSource() = default;
    // The view shown over an empty table (the table takes it), or null.
    virtual QWidget* customViewForEmptyDataSet(ScrollView* scrollView) { return nullptr; }
    // Whether the table keeps scrolling while the placeholder shows.
    virtual bool emptyDataSetShouldAllowScroll(ScrollView* scrollView) { return false; }
};

class TableView : public ScrollView {
    Q_OBJECT
public:
    enum class Style { Plain, Grouped };
    enum class SeparatorStyle { None, SingleLine };
    using CellFactory = std::function<TableViewCell*(const QString& reuseIdentifier)>;

    static constexpr double kDefaultRowHeight = 44;
    static constexpr QColor kDefaultSeparatorColor = QColor(0xC8, 0xC7, 0xCC);
    static constexpr EdgeInsets kDefaultSeparatorInset = {0, 15, 0, 0};

    explicit TableView(Style style = Style::Plain, QWidget* parent = nullptr);
    ~TableView() override;

    Style style() const { return m_style; }

    TableViewDataSource* dataSource() const { return m_dataSource.get(); }
    void setDataSource(TableViewDataSource* dataSource) { m_dataSource.reset(dataSource); }
    TableViewDelegate* tableDelegate() const { return m_tableDelegate.get(); }
    // Also the scroll delegate.
    void setTableDelegate(TableViewDelegate* delegate);

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height) { m_rowHeight = height; }
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(double height) { m_sectionHeaderHeight = height; }
    double sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSectionFooterHeight(double height) { m_sectionFooterHeight = height; }
    // The lines between rows: each cell draws one along its bottom edge,
    // in the separator colour, its left and right ends inset by the
    // separator insets (top and bottom unused).
    SeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(SeparatorStyle style);
    QColor separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const QColor& color);
    EdgeInsets separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(const EdgeInsets& insets);
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }

    // Above the first section / below the last one, as high as their
    // frames; setting the same view again takes its new height.
    QWidget* tableHeaderView() const { return m_tableHeader; }
    void setTableHeaderView(QWidget* view);
    QWidget* tableFooterView() const { return m_tableFooter; }
    void setTableFooterView(QWidget* view);

    // Asks the data source and delegate again; the cells on screen are
    // handed back for reuse first. The selection is cleared.
    void reloadData();
    // reloadData, then the empty-state placeholder: shown (from the
    // delegate's EmptyDataSetSource) over an empty table, removed from a
    // filled one, with the table's scroll setting saved and restored.
    void reloadDataWithEmptyCheck();
    bool isShowingEmptyDataSet() const { return !m_emptyView.isNull(); }
    QWidget* emptyDataSetView() const { return m_emptyView; }
    // No sections, or no rows in any section.
    bool isEmpty() const;

    // The data source has already changed; the table takes the new counts
    // and keeps its selection where it still applies.
    void insertRowsAtIndexPaths(const QList<IndexPath>& indexPaths);
    void deleteRowsAtIndexPaths(const QList<IndexPath>& indexPaths);
    void reloadRowsAtIndexPaths(const QList<IndexPath>& indexPaths);

    // Cells.
    void registerCellClass(const QString& reuseIdentifier, CellFactory factory);
    // A cell waiting for reuse under the identifier, or null.
    TableViewCell* dequeueReusableCellWithIdentifier(const QString& reuseIdentifier);
    // The same, made by the registered factory when none waits.
    TableViewCell* dequeueReusableCellWithIdentifier(const QString& reuseIdentifier, const IndexPath& indexPath);
    TableViewCell* cellForRowAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    std::optional<IndexPath> indexPathForRowAtPoint(const QPointF& contentPoint) const;
    QList<TableViewCell*> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    // Every cell widget the table holds, shown or waiting for reuse.
    int liveCellCount() const;

    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfRowsInSection(int section) const;
    QRectF rectForRowAtIndexPath(const IndexPath& indexPath) const;
    QRectF rectForHeaderInSection(int section) const;
    QWidget* headerViewForSection(int section) const { return m_headerViews.value(section); }
    QWidget* footerViewForSection(int section) const { return m_footerViews.value(section); }

    void scrollToRowAtIndexPath(const IndexPath& indexPath, ScrollPosition position, bool animated);

    // Selection.
    std::optional<IndexPath> indexPathForSelectedRow() const;
    void selectRowAtIndexPath(const IndexPath& indexPath, bool animated, ScrollPosition position = ScrollPosition::None);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);
    // A tap on the cell: selects the row, then tells the delegate.
    void tapCell(TableViewCell* cell);

protected:
    void layoutContent() override;

private:
    struct SectionLayout {
        double top = 0;
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> rowTops; // content y of each row
        std::vector<double> rowHeights;
        double bottom() const { return rowTops.empty() ? top + headerHeight + footerHeight
                                                       : rowTops.back() + rowHeights.back() + footerHeight; }
    };

    void computeLayout();
    void recycleAllCells();
    void recycle(TableViewCell* cell);
    void tile();
    QRectF sectionHeaderFrame(const SectionLayout& section) const;
    bool isValid(const IndexPath& indexPath) const;
    void clearSectionViews();
    void relayoutKeepingSelection(std::optional<IndexPath> selected);
    void updateSeparators();
    void placeTableHeaderAndFooter();

    Style m_style;
    WeakDelegate<TableViewDataSource> m_dataSource;
    WeakDelegate<TableViewDelegate> m_tableDelegate;
    double m_rowHeight = kDefaultRowHeight;
    double m_sectionHeaderHeight = 0;
    double m_sectionFooterHeight = 0;
    SeparatorStyle m_separatorStyle = SeparatorStyle::SingleLine;
    QColor m_separatorColor = kDefaultSeparatorColor;
    EdgeInsets m_separatorInset = kDefaultSeparatorInset;
    bool m_allowsSelection = true;
    QPointer<QWidget> m_tableHeader;
    QPointer<QWidget> m_tableFooter;
    double m_headerHeight = 0;

    std::vector<SectionLayout> m_sections;
    QMap<IndexPath, QPointer<TableViewCell>> m_visible;
    CellReusePool<TableViewCell> m_reusePool;
    QHash<int, QPointer<QWidget>> m_headerViews;
    QHash<int, QPointer<QWidget>> m_footerViews;
    std::optional<IndexPath> m_selected;
    bool m_tiling = false;

    QPointer<QWidget> m_emptyView;
    bool m_savedScrollEnabled = true;
};

} // namespace platform
