#pragma once
// Where a listener stands while it does not hear its live, and when the
// room flow tries again. The flow (BLLiveRoomFlow) moves it on the events;
// this holds the state, which states try again on a timer, and the timer
// with its slowing waits. Every state, what puts the listener there and
// what moves it on:
//
//   state          entered by                      moved on by
//   None           opening the live; a successful  any of the waits below
//                  entry of the audio room
//   ForChatGroup   10010: the host has not made    the timer: the whole entry again; the
//                  its chat group yet              group joined: ForOnAirState, or on a
//                                                  live on air ForHost and the audio room
//   ForOnAirState  joining the group that was      the service's answer: on air: ForHost
//                  missing: the start may have     and the audio room; not started:
//                  gone by before the listener     ForStart; no answer: asked again on
//                  was there to hear it            the timer; 105 as in ForStart
//   ForStart       in the chat group of a live     105: on air, ForHost and the audio room
//                  not on air
//   ForHost        on air without the listener in  the timer, 105, the host joining the
//                  the audio room: 10003, or a try chat group: the audio room again
//                  the flow made on its own failed
//   AudioRoomLost  1005: the audio room closed     the application becoming active, 105,
//                  under the listener              the host joining, the link back: the
//                                                  audio room again (failing: ForHost)
//
// Closing the flow stops every wait. Tries made from a wait are the flow's
// own: a failure falls back to waiting (ForHost on a live on air), never to
// the failed-entry text that answers the user's own opening of the live.
//
// The timed tries come every kLaterEntryInterval, kQuickLaterEntries times
// (a count-down, a sign-in and a slow network), then at twice the last
// wait each time up to kLongestLaterEntryInterval, for as long as the wait
// lasts; a successful entry starts the count over.
//
// Lifetime and threads: main thread only. Owned by the flow; the timer
// stops with it.
#include "platform/ScheduledTask.h"

#include <chrono>
#include <functional>

class BLListenerWait {
public:
    enum class State { None, ForChatGroup, ForOnAirState, ForStart, ForHost, AudioRoomLost };

    static constexpr std::chrono::milliseconds kLaterEntryInterval{2000};
    static constexpr int kQuickLaterEntries = 15;
    static constexpr std::chrono::milliseconds kLongestLaterEntryInterval{20000};

    // tryAgain runs on each timed try with the state it was made in.
    explicit BLListenerWait(std::function<void(State)> tryAgain) : m_tryAgain(std::move(tryAgain)) {}

    State state() const { return m_state; }
    // The states whose tries come on the timer.
    static bool triesOnTimer(State state);
    static const char* name(State state);

    // A timed state keeps a running timer (and its count); any other stops
    // it.
    void moveTo(State state);
    // In the audio room: no wait, and the count starts over.
    void end();
    // Closing: no more tries, whatever comes.
    void stop();

    // Timed tries made so far in this wait.
    int tries() const { return m_tries; }

private:
    std::chrono::milliseconds nextDelay() const;
    void schedule();

    std::function<void(State)> m_tryAgain;
    State m_state = State::None;
    bool m_stopped = false;
    int m_tries = 0;
    platform::ScheduledTask m_timer;
};
