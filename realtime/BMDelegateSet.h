#pragma once
// The delegate set of the real-time managers. Delegates are held weakly
// (std::weak_ptr): a delegate that is gone is skipped and forgotten. An
// object that is not itself owned by a shared_ptr hands in a non-owning
// handle it keeps as a member, e.g.
//   m_handle = std::shared_ptr<BMIMManagerDelegate>(this, [](auto*) {});
// and the handle expires with the object.
//
// Calls go out over a copy of the set while the owner's re-entrant lock is
// held, so a delegate may add or remove delegates from inside its call; one
// added during a call first hears the next event.
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

template <typename Delegate>
class BMDelegateSet {
public:
    explicit BMDelegateSet(std::recursive_mutex& lock) : m_lock(lock) {}

    void add(const std::shared_ptr<Delegate>& delegate)
    {
        if (!delegate)
            return;
        std::lock_guard guard(m_lock);
        prune();
        for (const auto& weak : m_delegates)
            if (weak.lock() == delegate)
                return;
        m_delegates.push_back(delegate);
    }

    void remove(const Delegate* delegate)
    {
        std::lock_guard guard(m_lock);
        m_delegates.erase(std::remove_if(m_delegates.begin(), m_delegates.end(),
                                         [delegate](const std::weak_ptr<Delegate>& weak) {
                                             auto strong = weak.lock();
                                             return !strong || strong.get() == delegate;
                                         }),
                          m_delegates.end());
    }

    std::size_t size() const
    {
        std::lock_guard guard(m_lock);
        std::size_t live = 0;
        for (const auto& weak : m_delegates)
            live += weak.expired() ? 0 : 1;
        return live;
    }

    // Calls fn for each live delegate of a copy of the set, in the order
    // they were added, holding the lock until the last call returns.
    void forEach(const std::function<void(Delegate&)>& fn)
    {
        std::lock_guard guard(m_lock);
        const auto copy = m_delegates;
        for (const auto& weak : copy)
            if (auto strong = weak.lock())
                fn(*strong);
    }

private:
    void prune()
    {
        m_delegates.erase(std::remove_if(m_delegates.begin(), m_delegates.end(),
                                         [](const std::weak_ptr<Delegate>& weak) { return weak.expired(); }),
                          m_delegates.end());
    }

    std::recursive_mutex& m_lock;
    std::vector<std::weak_ptr<Delegate>> m_delegates;
};
