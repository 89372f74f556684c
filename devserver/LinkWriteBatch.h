#pragma once
// Gathers what the WebSocket links of a thread write during one turn of its
// event loop (every read handled in that turn, with everything the hubs fan
// out because of them) and hands each link's bytes to its socket in one
// write when the turn ends, instead of one write per message:
//
//     link->sendFrame(a);   // appended to the link's pending bytes, and the
//     link->sendFrame(b);   // link enlisted once for this turn
//     ...                   // end of the turn: one write of a + b
//
// The turn ends where the thread's event dispatcher says it is about to
// wait or has just woken: a loop that waits (exec) flushes there without a
// turn of its own. Bytes written outside such a turn (a loop that only
// polls, or no loop yet) go out in a posted flush instead. Links that go
// away meanwhile are skipped. Each thread has its own list.
namespace devserver {

class WebSocketLink;

class LinkWriteBatch {
public:
    LinkWriteBatch() = delete;

    // The link has pending bytes to write when this turn ends; once per
    // turn is enough.
    static void enlist(WebSocketLink* link);
    // The link goes away: it is skipped.
    static void forget(WebSocketLink* link);
    // Writes what every enlisted link has pending, at once.
    static void flush();
};

} // namespace devserver
