#pragma once
// The playback screen's hook on the automation channel, so that checks
// outside the process can follow a replay:
//
//     {"cmd": "hook", "name": "playback"}
//     -> {"state": 1, "loadState": 3, "position": 2.4, "duration": 8.0,
//         "picture": "http://.../p.png", "pictureShown": true, "timerRunning": true}
//
// "state" and "loadState" are the movie player's codes (-1 without a
// player), "position" and "duration" in seconds, "picture" the address of
// the host's picture on screen ("" while the host layer shows). It reads
// the newest playback screen that is still open; an error when there is
// none. Main thread only.
class BLLivePlayBackViewController;

namespace BLLivePlayBackAutomation {

inline constexpr const char* kHookName = "playback";

void install();
// Called by each playback screen as it loads.
void screenLoaded(BLLivePlayBackViewController* screen);

} // namespace BLLivePlayBackAutomation
