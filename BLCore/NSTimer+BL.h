#pragma once
// Pausing, resuming and stopping platform timers. Each does nothing on a
// timer that is absent or no longer valid.
namespace platform {
class Timer;
}

namespace BLTimer {

// Next firing in the distant future.
void pauseTimer(platform::Timer* timer);
// Next firing now.
void resumeTimer(platform::Timer* timer);
// Next firing the given number of seconds from now.
void resumeTimerAfterTimeInterval(platform::Timer* timer, double seconds);
// Invalidates the timer.
void stopTimer(platform::Timer* timer);

} // namespace BLTimer
