#pragma once
// Gathers what the WebSocket links of this thread write while one piece of
// input is handled (one read of one link, with everything the hubs fan out
// because of it) and hands each link's bytes to its socket in one write at
// the end, instead of one write per message:
//
//     {
//         LinkWriteBatch batch;     // nested batches join the outermost
//         link->sendFrame(...);     // appended to the link's pending bytes
//     }                             // the outermost batch writes them
//
// Outside a batch a link writes at once. Links that go away meanwhile are
// skipped. Each thread has its own batch (the service runs on one).
#include <QPointer>

namespace devserver {

class WebSocketLink;

class LinkWriteBatch {
public:
    LinkWriteBatch();
    ~LinkWriteBatch();

    LinkWriteBatch(const LinkWriteBatch&) = delete;
    LinkWriteBatch& operator=(const LinkWriteBatch&) = delete;

    static bool isOpen();
    // The link has pending bytes to write when the batch ends; once per
    // batch is enough.
    static void enlist(WebSocketLink* link);
};

} // namespace devserver
