#include "devserver/LinkWriteBatch.h"

#include "devserver/WebSocketLink.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

namespace devserver {

namespace {

// The links with pending bytes; a link that goes away is nulled here.
thread_local std::vector<WebSocketLink*> t_links;
// The dispatcher whose turns end with a flush, once it is watched.
thread_local QPointer<QAbstractEventDispatcher> t_watched;
// True between "about to wait" and "awake": what runs then is a turn that
// ends with a flush, and needs no posted one.
thread_local bool t_inWaitingTurn = false;
// A posted flush is on its way.
thread_local bool t_flushPosted = false;

void linkBatchOnAboutToBlock()
{
    LinkWriteBatch::flush();
    t_inWaitingTurn = true;
}

void linkBatchOnAwake()
{
    t_inWaitingTurn = false;
    LinkWriteBatch::flush();
}

void linkBatchOnPostedFlush()
{
    t_flushPosted = false;
    LinkWriteBatch::flush();
}

// Watches the thread's dispatcher: a dispatcher that waits says so before
// its turn, and says it is awake after it, or at the start of the next.
QAbstractEventDispatcher* linkBatchDispatcher()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher && t_watched != dispatcher) {
        // A flush posted to a dispatcher gone since went with it.
        t_watched = dispatcher;
        t_inWaitingTurn = false;
        t_flushPosted = false;
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &linkBatchOnAboutToBlock);
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &linkBatchOnAwake);
    }
    return dispatcher;
}

} // namespace

void LinkWriteBatch::enlist(WebSocketLink* link)
{
    QAbstractEventDispatcher* dispatcher = linkBatchDispatcher();
    t_links.push_back(link);
    // The thread's event dispatcher lives as long as its loop: the flush
    // is never lost with a link that goes away first.
    if (!t_inWaitingTurn && !t_flushPosted && dispatcher) {
        t_flushPosted = true;
        QMetaObject::invokeMethod(dispatcher, &linkBatchOnPostedFlush, Qt::QueuedConnection);
    }
}

void LinkWriteBatch::forget(WebSocketLink* link)
{
    std::replace(t_links.begin(), t_links.end(), link, static_cast<WebSocketLink*>(nullptr));
}

void LinkWriteBatch::flush()
{
    // In place, by index: a link that goes away meanwhile is nulled where
    // it stands.
    for (std::size_t i = 0; i < t_links.size(); ++i) {
        if (WebSocketLink* link = std::exchange(t_links[i], nullptr))
            link->flushPending();
    }
    t_links.clear();
}

} // namespace devserver
