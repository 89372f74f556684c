#pragma once
// The live room's automation hook "roomMessages": the comment list of the
// newest open room screen as it holds it (every line, not only those on
// screen) and its like count, for end-to-end checks:
//
//     {"lines": ["name：text", ...], "likeNumber": 3}   // or "error"
//
// ({"last": n} among its arguments: only the newest n lines), and
// "roomEntry": how that screen is in its rooms, for checks of entering
// again after the service came back:
//
//     {"stage": "InRoom", "audioEntered": true, "avRoomClosed": false,
//      "linkDown": false, "reentries": 1, "chatGroupCode": 10025}
class BLLiveRoomHooks {
public:
    static constexpr const char* kRoomMessagesHook = "roomMessages";
    static constexpr const char* kRoomEntryHook = "roomEntry";
    static void install();
};
