#pragma once
// The screens the run has shown, in order, for the "screens" hook: a tour
// of the client indexes its screenshots by them. Recording starts with
// install(), which the channel calls when it opens at launch; from then on
// every widget shown or hidden asks, once per turn of the event loop,
// which screen the user sees, and a new one is appended (kLimit kept).
//
//   {"cmd": "hook", "name": "screens"}
//   -> {"shown": ["BLLoginViewController", "BLTabBarController", ...],
//       "screen": "BLDiscoveryViewController", "texts": ["发现", ...]}
//
// "texts" are the labels and buttons shown on the screen now, top-left
// first. Main thread only.
#include <QJsonObject>
#include <QStringList>

namespace platform {

class ScreenHistory {
public:
    static constexpr int kLimit = 1000;

    static void install();
    static QStringList shown();
    // The hook's answer.
    static QJsonObject describe();
};

} // namespace platform
