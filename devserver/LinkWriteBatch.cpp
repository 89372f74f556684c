#include "devserver/LinkWriteBatch.h"

#include "devserver/WebSocketLink.h"

#include <vector>

namespace devserver {

namespace {
thread_local int t_depth = 0;
thread_local std::vector<QPointer<WebSocketLink>> t_links;
} // namespace

LinkWriteBatch::LinkWriteBatch()
{
    ++t_depth;
}

LinkWriteBatch::~LinkWriteBatch()
{
    if (t_depth > 1) {
        --t_depth;
        return;
    }
    // Still open while writing: whatever a write sets off joins this round.
    while (!t_links.empty()) {
        const std::vector<QPointer<WebSocketLink>> links = std::move(t_links);
        t_links.clear();
        for (const QPointer<WebSocketLink>& link : links) {
            if (link)
                link->flushPending();
        }
    }
    t_depth = 0;
}

bool LinkWriteBatch::isOpen()
{
    return t_depth > 0;
}

void LinkWriteBatch::enlist(WebSocketLink* link)
{
    t_links.emplace_back(link);
}

} // namespace devserver
