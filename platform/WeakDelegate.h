#pragma once
// A delegate held without ownership. When the delegate is a QObject it is
// held weakly and reads as null once it is gone; any other delegate must
// outlive the holder (or be cleared by its owner).
#include <QObject>
#include <QPointer>

namespace platform {

template <class T>
class WeakDelegate {
public:
    WeakDelegate() = default;
    WeakDelegate(T* delegate) { reset(delegate); } // NOLINT: assignment from a raw delegate reads naturally

    void reset(T* delegate)
    {
        m_delegate = delegate;
        m_object = dynamic_cast<QObject*>(delegate);
        m_isObject = m_object != nullptr;
    }
    WeakDelegate& operator=(T* delegate)
    {
        reset(delegate);
        return *this;
    }

    T* get() const
    {
        if (m_isObject && m_object.isNull())
            return nullptr;
        return m_delegate;
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* m_delegate = nullptr;
    QPointer<QObject> m_object;
    bool m_isObject = false;
};

} // namespace platform
