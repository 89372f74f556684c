#pragma once
// The platform's notification centre: observers register by name and are
// called synchronously on the posting thread, in the order they were added.
// A removed observer is never called again, also while a post is under way.
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

struct Notification {
    QString name;
    const void* object = nullptr; // the poster, when it names itself
    QVariantMap userInfo;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using ObserverId = quint64;

    static NotificationCenter& defaultCenter();

    // An empty name observes every notification; a non-null object observes
    // only the notifications posted with that object.
    ObserverId addObserver(const QString& name, Handler handler, const void* object = nullptr);
    void removeObserver(ObserverId id);

    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});

private:
    struct Entry;
    std::mutex m_mutex;
    ObserverId m_lastId = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

// Removes its observer when it goes: for objects that observe for their
// whole lifetime.
class ObserverToken {
public:
    ObserverToken() = default;
    explicit ObserverToken(NotificationCenter::ObserverId id) : m_id(id) {}
    ~ObserverToken() { reset(); }
    ObserverToken(ObserverToken&& other) noexcept : m_id(std::exchange(other.m_id, 0)) {}
    ObserverToken& operator=(ObserverToken&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    void reset()
    {
        if (m_id)
            NotificationCenter::defaultCenter().removeObserver(std::exchange(m_id, 0));
    }
    NotificationCenter::ObserverId id() const { return m_id; }

private:
    NotificationCenter::ObserverId m_id = 0;
};

} // namespace platform
