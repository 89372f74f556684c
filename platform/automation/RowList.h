#pragma once
// A table's rows or a collection's items, read alike by the automation
// channel: how many, which are on screen, their cells, and scrolling one
// into view.
#include "platform/ui/IndexPath.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace platform {

class CollectionView;
class TableView;

class RowList {
public:
    // Nothing when the widget is neither a table nor a collection; then
    // `error`, when given, says what it is instead.
    static std::optional<RowList> of(QWidget* widget, QString* error = nullptr);

    int sections() const;
    int count(int section) const;
    bool contains(const IndexPath& path) const;
    // Sorted.
    QList<IndexPath> visible() const;
    // The cell shown for the row, or null when it is off screen.
    QWidget* cell(const IndexPath& path) const;
    // Scrolls as little as brings the row into view, at once.
    void scrollToVisible(const IndexPath& path) const;

private:
    TableView* m_table = nullptr;
    CollectionView* m_collection = nullptr;
};

} // namespace platform
