#pragma once
// What a stand-in bridge keeps of each request under way until its answer
// comes back through its return channel, by the channel's request id:
//
//     const QString id = m_pending.open(m_channel, Pending{kind});
//     ...
//     if (Pending* pending = m_pending.find(id)) ...   // still under way
//     const Pending done = m_pending.take(id);          // answered
//
// The channel forgets its oldest requests past its limit; opening a new
// one forgets them here too, so nothing grows without bound. Main thread
// only.
#include "sdk/social/ReturnChannel.h"

#include <QHash>
#include <QString>

namespace sdk::social {

template <class T>
class PendingRequests {
public:
    QString open(ReturnChannel& channel, T request)
    {
        const QString requestId = channel.open();
        for (auto it = m_requests.begin(); it != m_requests.end();)
            it = channel.isOpen(it.key()) ? std::next(it) : m_requests.erase(it);
        m_requests.insert(requestId, std::move(request));
        return requestId;
    }
    T* find(const QString& requestId)
    {
        auto it = m_requests.find(requestId);
        return it == m_requests.end() ? nullptr : &*it;
    }
    // A request unknown here gives a default T.
    T take(const QString& requestId) { return m_requests.take(requestId); }

private:
    QHash<QString, T> m_requests;
};

} // namespace sdk::social
