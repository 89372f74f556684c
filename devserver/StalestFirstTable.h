#pragma once
// A table of per-key state (a phone number's, a client address's) whose
// memory stays bounded: the number of keys is capped, and a new key in a
// full table makes room by forgetting the key touched least recently. Every
// call takes the same time however full the table is. The limiters keep
// their counts in it, so that a flood of new keys never locks anybody out:
// it only lets the forgotten keys start afresh.
#include <QHash>
#include <QString>

#include <list>

namespace devserver {

template<class Value>
class StalestFirstTable {
public:
    explicit StalestFirstTable(int maxKeys) : m_maxKeys(qMax(1, maxKeys)) {}
    // A copy's places would point into the original's list.
    StalestFirstTable(const StalestFirstTable&) = delete;
    StalestFirstTable& operator=(const StalestFirstTable&) = delete;

    Value* find(const QString& key)
    {
        auto it = m_slots.find(key);
        return it == m_slots.end() ? nullptr : &it->value;
    }
    const Value* find(const QString& key) const
    {
        auto it = m_slots.constFind(key);
        return it == m_slots.constEnd() ? nullptr : &it->value;
    }
    // The key's value (a new one if the key is not held), made the most
    // recently touched.
    Value& touch(const QString& key)
    {
        auto it = m_slots.find(key);
        if (it != m_slots.end()) {
            m_byTouch.splice(m_byTouch.end(), m_byTouch, it->place);
            return it->value;
        }
        if (m_slots.size() >= m_maxKeys) {
            m_slots.remove(m_byTouch.front());
            m_byTouch.pop_front();
        }
        return m_slots.insert(key, Slot{Value(), m_byTouch.insert(m_byTouch.end(), key)})->value;
    }
    void remove(const QString& key)
    {
        auto it = m_slots.find(key);
        if (it == m_slots.end())
            return;
        m_byTouch.erase(it->place);
        m_slots.erase(it);
    }
    void clear()
    {
        m_slots.clear();
        m_byTouch.clear();
    }
    int size() const { return int(m_slots.size()); }

private:
    struct Slot {
        Value value;
        // Where the key stands in m_byTouch.
        typename std::list<QString>::iterator place;
    };

    int m_maxKeys;
    QHash<QString, Slot> m_slots;
    // Keys by when they were last touched, stalest first.
    std::list<QString> m_byTouch;
};

} // namespace devserver
