#pragma once
// The data source and delegate of a table described as sections of row
// nodes. It answers the counts and the four heights from the nodes and
// handles selection (deselect, the node's action, then the screen's own
// selection call); every other question goes to its delegate, the screen,
// when the screen adopts the interface the question belongs to
// (platform::TableViewCellSource for cells, platform::TableViewDelegate
// for header views and display, platform::ScrollViewDelegate for scrolling,
// platform::EmptyDataSetSource for the empty-state placeholder); otherwise
// the platform's default answers. A list screen thus writes only what its
// table shows: cells, and whatever else it wants to decide.
//
// The delegate is held weakly; the screen owns the target.
#include "BLUI/Common/BLTableSectionNode.h"
#include "platform/ui/TableView.h"

#include <QObject>
#include <QPointer>

class BLTableTarget : public QObject,
                      public platform::TableViewDataSource,
                      public platform::TableViewDelegate,
                      public platform::EmptyDataSetSource {
    Q_OBJECT
public:
    explicit BLTableTarget(QObject* parent = nullptr);
    ~BLTableTarget() override;

    const BLTableData& tableData() const { return m_tableData; }
    void setTableData(const BLTableData& data) { m_tableData = data; }
    QObject* delegate() const { return m_delegate; }
    void setDelegate(QObject* delegate) { m_delegate = delegate; }

    // The row node at the index path, or null.
    BLTableRowNodePtr rowNodeAtIndexPath(const platform::IndexPath& indexPath) const;
    BLTableSectionNodePtr sectionNodeAtIndex(int section) const;

    // Answered from the nodes.
    int numberOfSectionsInTableView(platform::TableView* tableView) override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    double heightForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    double heightForHeaderInSection(platform::TableView* tableView, int section) override;
    double heightForFooterInSection(platform::TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

    // Passed to the delegate.
    platform::TableViewCell* cellForRowAtIndexPath(platform::TableView* tableView,
                                                   const platform::IndexPath& indexPath) override;
    QWidget* viewForHeaderInSection(platform::TableView* tableView, int section) override;
    QWidget* viewForFooterInSection(platform::TableView* tableView, int section) override;
    void willDisplayCell(platform::TableView* tableView, platform::TableViewCell* cell,
                         const platform::IndexPath& indexPath) override;
    void didDeselectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView* scrollView) override;
    void scrollViewWillBeginDragging(platform::ScrollView* scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView* scrollView, bool willDecelerate) override;
    void scrollViewWillBeginDecelerating(platform::ScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(platform::ScrollView* scrollView) override;
    void scrollViewDidEndScrollingAnimation(platform::ScrollView* scrollView) override;
    QWidget* customViewForEmptyDataSet(platform::ScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(platform::ScrollView* scrollView) override;

private:
    template <class Interface>
    Interface* delegateAs() const
    {
        return m_delegate ? dynamic_cast<Interface*>(m_delegate.data()) : nullptr;
    }

    BLTableData m_tableData;
    QPointer<QObject> m_delegate;
};
