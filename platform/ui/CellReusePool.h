#pragma once
// The cells of a table or collection view that wait, hidden, to show
// another row: kept per reuse identifier, with the factory that makes a
// new cell when none waits. Cells are owned by their view's widget tree;
// the pool only points at them.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

namespace platform {

template <class Cell>
class CellReusePool {
public:
    using Factory = std::function<Cell*(const QString& reuseIdentifier)>;

    void registerFactory(const QString& reuseIdentifier, Factory factory)
    {
        m_factories.insert(reuseIdentifier, std::move(factory));
    }

    void put(Cell* cell) { m_waiting[cell->reuseIdentifier()].append(cell); }

    // A waiting cell, prepared for reuse, or null.
    Cell* take(const QString& reuseIdentifier)
    {
        auto it = m_waiting.find(reuseIdentifier);
        if (it == m_waiting.end())
            return nullptr;
        while (!it->isEmpty()) {
            QPointer<Cell> cell = it->takeLast();
            if (cell) {
                cell->prepareForReuse();
                return cell;
            }
        }
        return nullptr;
    }

    // A waiting cell, or a new one from the registered factory, or null.
    Cell* takeOrMake(const QString& reuseIdentifier)
    {
        if (Cell* cell = take(reuseIdentifier))
            return cell;
        const Factory factory = m_factories.value(reuseIdentifier);
        return factory ? factory(reuseIdentifier) : nullptr;
    }

    // A data source may hand back a cell without taking it from the pool.
    void forget(Cell* cell)
    {
        for (auto& cells : m_waiting)
            cells.removeAll(cell);
    }

private:
    QHash<QString, QList<QPointer<Cell>>> m_waiting;
    QHash<QString, Factory> m_factories;
};

} // namespace platform
