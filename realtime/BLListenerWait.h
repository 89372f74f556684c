#pragma once
// Where a member stands while it does not hear its live (a listener) or is
// out of the audio room of its live on air (the host), and when the room
// flow tries again. BLRoomTransitions says which event moves a wait where
// (its header has the whole table); this holds the state, which states try
// again on a timer, and the timer with its slowing waits:
//
//   state          the member                      its timed try
//   None           in the audio room, or not       -
//                  waiting (opening; a host off air)
//   ForChatGroup   outside the chat group: 10010   the whole entry, or the
//                  (no group yet), or a join that  group alone from the
//                  failed (6014, any other)        audio room
//   ForOnAirState  joined the group of a live it   the look-up again, unless
//                  was not told is on air; asks    one is on its way
//                  the service's room
//   ForStart       in the chat group of a live     the look-up, at the
//                  not on air (105 reaches it      planned start and once a
//                  there; a cancel made out of     minute, unless one is
//                  the group sends nothing)        on its way
//   ForHost        told on air, outside the audio  the audio room
//                  room (10003, a try that failed)
//   AudioRoomLost  1005: the audio room closed     the audio room (the host
//                  under the member                on air: the whole entry)
//
// Closing the flow stops every wait. Tries made from a wait are the flow's
// own: a failure falls back to waiting, never to the failed-entry text
// that answers the user's own opening of the live.
//
// The timed tries come every kLaterEntryInterval, kQuickLaterEntries times
// (a count-down, a sign-in and a slow network), then at twice the last
// wait each time up to kLongestLaterEntryInterval, for as long as the wait
// lasts; a successful entry starts the count over.
//
// Waiting for the start asks the service at its own pace, every listener
// of the live alike: once a minute (kStartLookUpInterval), and at the
// planned start, where every listener's clock lands at once, up to
// kStartLookUpSpread later by chance. Its tries are not counted with the
// others'.
//
// Lifetime and threads: main thread only. Owned by the flow; the timer
// stops with it.
#include "platform/ScheduledTask.h"

#include <QtGlobal>

#include <chrono>
#include <functional>

class BLListenerWait {
public:
    enum class State { None, ForChatGroup, ForOnAirState, ForStart, ForHost, AudioRoomLost };

    static constexpr std::chrono::milliseconds kLaterEntryInterval{2000};
    static constexpr int kQuickLaterEntries = 15;
    static constexpr std::chrono::milliseconds kLongestLaterEntryInterval{20000};
    static constexpr std::chrono::milliseconds kStartLookUpInterval{60000};
    static constexpr std::chrono::milliseconds kStartLookUpSpread{10000};

    // tryAgain runs on each timed try with the state it was made in.
    explicit BLListenerWait(std::function<void(State)> tryAgain) : m_tryAgain(std::move(tryAgain)) {}

    // The live's planned start, in milliseconds since 1970 (0: unknown).
    void setPlannedStart(qint64 ms) { m_plannedStartMs = ms; }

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
    // A timed try is ahead.
    bool tryAhead() const { return m_timer.isPending(); }

private:
    std::chrono::milliseconds nextDelay() const;
    std::chrono::milliseconds nextStartLookUp() const;
    void schedule();

    std::function<void(State)> m_tryAgain;
    State m_state = State::None;
    qint64 m_plannedStartMs = 0;
    bool m_stopped = false;
    int m_tries = 0;
    platform::ScheduledTask m_timer;
};
