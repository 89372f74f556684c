#pragma once
// The live room's automation hook "roomMessages": the comment list of the
// newest open room screen as it holds it (every line, not only those on
// screen) and its like count, for end-to-end checks:
//
//     {"lines": ["name：text", ...], "likeNumber": 3}   // or "error"
class BLLiveRoomHooks {
public:
    static constexpr const char* kRoomMessagesHook = "roomMessages";
    static void install();
};
