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
//
// There are no interface files: the loaders by interface file (xibFileName,
// loadCellFromXib...) make the cell in code exactly as the code loaders do,
// so a cell class written for either kind of loader works with both.
#include "platform/ui/TableView.h"

#include <QString>
#include <typeinfo>

class BLBaseTableViewCell : public platform::TableViewCell {
    Q_OBJECT
public:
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
    template <class Cell = BLBaseTableViewCell>
    static QString xibFileName()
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

    template <class Cell = BLBaseTableViewCell>
    static Cell* loadCellFromXib()
    {
        return loadCellFromCode<Cell>();
    }
    template <class Cell = BLBaseTableViewCell>
    static Cell* loadCellFromXib4TableView(platform::TableView* tableView, const QString& reuseIdentifier)
    {
        return loadCellFromCode4TableView<Cell>(tableView, reuseIdentifier);
    }
    template <class Cell = BLBaseTableViewCell>
    static Cell* loadCellFromXib4TableView(platform::TableView* tableView)
    {
        return loadCellFromCode4TableView<Cell>(tableView);
    }

    void initializeOnCellLoadedPre();
    // Derived cells build their views here, once per new cell.
    virtual void initializeOnCellLoaded() {}
    // The grey selection look with a BLColors::kPressedBackground selected background.
    void setBLCellSelectedStyle();

private:
    void prepareLoadedCell();
};
