#pragma once
// The base of the list cells. Class operations make a cell of the class
// they are called for (templates: BLDiscoveryCell::loadCellFromCode4TableView
// <BLDiscoveryCell>(table), or through the class's own alias), with a clear
// background, no selection look and an empty content view, and then run
// initializeOnCellLoaded once, where the class builds its views. A cell
// dequeued from the table is handed out as it is: it is never built again.
//
// A derived cell inherits the constructor (using BLBaseTableViewCell::
// BLBaseTableViewCell) and hides heightOfDefault with its own row height.
#include "platform/ui/TableView.h"

#include <QString>
#include <typeinfo>

class BLBaseTableViewCell : public platform::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kSelectedBackgroundColor = "E5E5E5";

    explicit BLBaseTableViewCell(const QString& reuseIdentifier = QString(), QWidget* parent = nullptr);
    ~BLBaseTableViewCell() override;

    // The class name (demangled), which is also the reuse identifier.
    static QString classNameOf(const std::type_info& type);
    // The identifier this cell was made with; the class operation below
    // gives a class's.
    using platform::TableViewCell::reuseIdentifier;
    template <class Cell = BLBaseTableViewCell>
    static QString reuseIdentifier()
    {
        // Asked for every cell a table hands out: demangle once per class.
        static const QString identifier = classNameOf(typeid(Cell));
        return identifier;
    }
    template <class Cell = BLBaseTableViewCell>
    static QString type()
    {
        return reuseIdentifier<Cell>();
    }
    static double heightOfDefault() { return 0; }

    template <class Cell = BLBaseTableViewCell>
    static Cell* loadCellFromCodeWithReuseIdentifier(const QString& reuseIdentifier)
    {
        auto* cell = new Cell(reuseIdentifier);
        cell->prepareLoadedCell();
        return cell;
    }
    template <class Cell = BLBaseTableViewCell>
    static Cell* loadCellFromCode()
    {
        return loadCellFromCodeWithReuseIdentifier<Cell>(reuseIdentifier<Cell>());
    }
    template <class Cell = BLBaseTableViewCell>
    static Cell* loadCellFromCode4TableView(platform::TableView* tableView, const QString& reuseIdentifier)
    {
        if (tableView) {
            if (auto* cell = dynamic_cast<Cell*>(tableView->dequeueReusableCellWithIdentifier(reuseIdentifier)))
                return cell;
        }
        return loadCellFromCodeWithReuseIdentifier<Cell>(reuseIdentifier);
    }
    template <class Cell = BLBaseTableViewCell>
    static Cell* loadCellFromCode4TableView(platform::TableView* tableView)
    {
        return loadCellFromCode4TableView<Cell>(tableView, reuseIdentifier<Cell>());
    }

    void initializeOnCellLoadedPre();
    // Derived cells build their views here, once per new cell.
    virtual void initializeOnCellLoaded() {}
    // The grey selection look with an "E5E5E5" selected background.
    void setBLCellSelectedStyle();

private:
    void prepareLoadedCell();
};
