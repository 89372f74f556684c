#pragma once
// Wires push notifications at start-up: the networked push client (to the
// real-time service the API root points at, its id kept in the profile
// file kPushClientFile), the application's state and the router's push
// jump for the push manager; the platform's registration answers and taps
// on local notifications to the application delegate; the banner that
// shows a fired local notification, and the automation hook that taps it:
//
//     {"cmd": "hook", "name": "tapNotificationBanner"}   -> {"text": ...}
//
// Main thread only; once, before the launch.
class AppDelegate;

class BLPushSetup {
public:
    static constexpr const char* kPushClientFile = "push-client";
    static constexpr const char* kTapBannerHook = "tapNotificationBanner";

    static void install(AppDelegate& delegate);
};
