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
        QMutexLocker lock(&s_mutex);
        s_current = this;
        m_previousAdd = std::exchange(qtHookData[kAddObject], reinterpret_cast<quintptr>(&added));
        m_previousRemove = std::exchange(qtHookData[kRemoveObject], reinterpret_cast<quintptr>(&removed));
    }
    ~LiveObjects()
    {
        QMutexLocker lock(&s_mutex);
        qtHookData[kAddObject] = m_previousAdd;
        qtHookData[kRemoveObject] = m_previousRemove;
        s_current = nullptr;
    }
    LiveObjects(const LiveObjects&) = delete;
    LiveObjects& operator=(const LiveObjects&) = delete;

    int count() const
    {
        QMutexLocker lock(&s_mutex);
        return int(m_objects.size());
    }
    // The class names of the objects still alive, for a failure message.
    QStringList classNames() const
    {
        QMutexLocker lock(&s_mutex);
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

    // A thread may still be in a hook while the counter goes: the hooks
    // read the counter under a lock that outlives it, which its destructor
    // takes too.
    static void added(QObject* object) { note(object, true); }
    static void removed(QObject* object) { note(object, false); }
    static void note(QObject* object, bool alive)
    {
        QMutexLocker lock(&s_mutex);
        LiveObjects* self = s_current;
        if (!self)
            return;
        if (auto previous = reinterpret_cast<Hook>(alive ? self->m_previousAdd : self->m_previousRemove))
            previous(object);
        if (alive)
            self->m_objects.insert(object);
        else
            self->m_objects.remove(object);
    }

    static inline QMutex s_mutex;
    static inline LiveObjects* s_current = nullptr;
    QSet<const QObject*> m_objects;
    quintptr m_previousAdd = 0;
    quintptr m_previousRemove = 0;
};

} // namespace bltest
