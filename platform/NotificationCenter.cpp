/*
 * Keeps observers as shared entries in a vector guarded by a mutex. post() copies the vector and
 * calls matching handlers outside the lock, so handlers may add or remove observers while it runs.
 * The atomic active flag lets removeObserver stop an entry that a post in progress still holds in
 * its snapshot.
 */
#include "platform/NotificationCenter.h"

#include <atomic>

namespace platform {

struct NotificationCenter::Entry {
    ObserverId id;
    QString name;
    const void* object;
    Handler handler;
    std::atomic<bool> active{true};
};

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const QString& name, Handler handler, const void* object)
{
    // An empty handler is never registered and gets 0, which means no observer; real ids start at
    // 1.
    if (!handler)
        return 0;
    std::lock_guard lock(m_mutex);
    auto entry = std::make_shared<Entry>();
    entry->id = ++m_lastId;
    entry->name = name;
    entry->object = object;
    entry->handler = std::move(handler);
    m_entries.push_back(entry);
    return entry->id;
}

void NotificationCenter::removeObserver(ObserverId id)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if ((*it)->id == id) {
            (*it)->active = false;
            m_entries.erase(it);
            return;
        }
    }
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo)
{
    std::vector<std::shared_ptr<Entry>> snapshot;
    {
        std::lock_guard lock(m_mutex);
        // Observers added during this post are not in the snapshot, so they hear only later posts.
        snapshot = m_entries;
    }
    const Notification notification{name, object, userInfo};
    for (const auto& entry : snapshot) {
        if (!entry->name.isEmpty() && entry->name != name)
            continue;
        if (entry->object && entry->object != object)
            continue;
        if (entry->active)
            entry->handler(notification);
    }
}

} // namespace platform
