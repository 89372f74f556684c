#include "devserver/LinkWriteBatch.h"

#include "devserver/WebSocketLink.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QPointer>

#include <vector>

namespace devserver {

namespace {
thread_local std::vector<QPointer<WebSocketLink>> t_links;
} // namespace

void LinkWriteBatch::enlist(WebSocketLink* link)
{
    // The thread's event dispatcher lives as long as its loop: the flush
    // is never lost with a link that goes away first.
    if (t_links.empty())
        QMetaObject::invokeMethod(QAbstractEventDispatcher::instance(), &LinkWriteBatch::flush, Qt::QueuedConnection);
    t_links.emplace_back(link);
}

void LinkWriteBatch::flush()
{
    const std::vector<QPointer<WebSocketLink>> links = std::move(t_links);
    t_links.clear();
    for (const QPointer<WebSocketLink>& link : links) {
        if (link)
            link->flushPending();
    }
}

} // namespace devserver
