#pragma once
// The live room's automation hook "roomMessages": the comment list of the
// newest open room screen as it holds it (every line, not only those on
// screen) and its like count, for end-to-end checks:
//
//     {"lines": ["name：text", ...], "likeNumber": 3,    // or "error"
//      "lastLineAt": 81234567890, "commentSentAt": 81234560000}
//
// ({"last": n} among its arguments: only the newest n lines; the two times
// are when the newest line entered the list and when the return key last
// sent a comment, in microseconds of the system-wide monotonic clock, 0
// before the first), and
// "roomEntry": how that screen is in its rooms, for checks of entering
// again after the service or the host came back:
//
//     {"stage": "InRoom", "audioEntered": true, "avRoomClosed": false,
//      "linkDown": false, "reentries": 1, "chatGroupCode": 10025,
//      "waitingForHost": false, "laterEntries": 0}
class BLLiveRoomHooks {
public:
    static constexpr const char* kRoomMessagesHook = "roomMessages";
    static constexpr const char* kRoomEntryHook = "roomEntry";
    static void install();
};
