#pragma once
// The QObjects created, on any thread, while it lives and not yet deleted:
// what a piece of code leaves behind, counted without the leak checker.
// It listens through Qt's object hooks (the table debuggers and
// inspectors use), one LiveObjects at a time, and keeps any hook that was
// there before it.
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <utility>

QT_BEGIN_NAMESPACE
// Exported by QtCore (qhooks_p.h, which is not installed): slot 3 is called
// with every QObject being constructed, slot 4 with every QObject being
// destroyed.
extern Q_CORE_EXPORT quintptr qtHookData[];
QT_END_NAMESPACE

namespace bltest {

class LiveObjects {
public:
    LiveObjects()
    {
        s_current = this;
        m_previousAdd = std::exchange(qtHookData[kAddObject], reinterpret_cast<quintptr>(&added));
        m_previousRemove = std::exchange(qtHookData[kRemoveObject], reinterpret_cast<quintptr>(&removed));
    }
    ~LiveObjects()
    {
        qtHookData[kAddObject] = m_previousAdd;
        qtHookData[kRemoveObject] = m_previousRemove;
        s_current = nullptr;
    }
    LiveObjects(const LiveObjects&) = delete;
    LiveObjects& operator=(const LiveObjects&) = delete;

    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return int(m_objects.size());
    }
    // The class names of the objects still alive, for a failure message.
    QStringList classNames() const
    {
        QMutexLocker lock(&m_mutex);
        QStringList names;
        for (const QObject* object : m_objects)
            names << QString::fromLatin1(object->metaObject()->className());
        names.sort();
        return names;
    }

private:
    using Hook = void (*)(QObject*);
    static constexpr int kAddObject = 3;
    static constexpr int kRemoveObject = 4;

    // A thread may still be in a hook while the counter goes.
    static void added(QObject* object)
    {
        if (LiveObjects* self = s_current)
            self->note(object, self->m_previousAdd, true);
    }
    static void removed(QObject* object)
    {
        if (LiveObjects* self = s_current)
            self->note(object, self->m_previousRemove, false);
    }
    void note(QObject* object, quintptr previousHook, bool alive)
    {
        if (auto previous = reinterpret_cast<Hook>(previousHook))
            previous(object);
        QMutexLocker lock(&m_mutex);
        if (alive)
            m_objects.insert(object);
        else
            m_objects.remove(object);
    }

    static inline std::atomic<LiveObjects*> s_current = nullptr;
    mutable QMutex m_mutex;
    QSet<const QObject*> m_objects;
    quintptr m_previousAdd = 0;
    quintptr m_previousRemove = 0;
};

} // namespace bltest
