#pragma once
// Gathers what the WebSocket links of a thread write during one turn of its
// event loop (every read handled in that turn, with everything the hubs fan
// out because of them) and hands each link's bytes to its socket in one
// write at the start of the next turn, instead of one write per message:
//
//     link->sendFrame(a);   // appended to the link's pending bytes, and the
//     link->sendFrame(b);   // link enlisted once for this turn
//     ...                   // next turn: one write of a + b
//
// Links that go away meanwhile are skipped. Each thread has its own list.
namespace devserver {

class WebSocketLink;

class LinkWriteBatch {
public:
    LinkWriteBatch() = delete;

    // The link has pending bytes to write when this turn ends; once per
    // turn is enough.
    static void enlist(WebSocketLink* link);
    // Writes what every enlisted link has pending, at once.
    static void flush();
};

} // namespace devserver
