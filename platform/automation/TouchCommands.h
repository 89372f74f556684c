#pragma once
// The commands that touch the screen as a finger would: tap, longpress,
// drag, tapRow, alertTap. Each first waits for the screen shown to stop
// sliding in or out, and only then looks for its widget. A touch goes to
// the middle of the widget's visible part; while the widget is not yet
// reachable there (under a toast that takes touches) the command waits for
// it up to kReachTimeoutMs, then fails saying what is in the way. Each
// answers once the finger is up.
namespace platform {

class AutomationRequest;

class TouchCommands {
public:
    static constexpr int kReachTimeoutMs = 3000;
    static constexpr int kDefaultLongPressMs = 800;
    static constexpr int kDefaultDragMs = 300;
    static constexpr int kMaximumGestureMs = 60000;
    static constexpr int kMaximumTaps = 10;

    static void tap(const AutomationRequest& request);
    static void longpress(const AutomationRequest& request);
    static void drag(const AutomationRequest& request);
    static void tapRow(const AutomationRequest& request);
    static void alertTap(const AutomationRequest& request);
};

} // namespace platform
