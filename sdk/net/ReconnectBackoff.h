#pragma once
// How often a real-time link knocks on a service it has lost: the wait
// before each try of one outage, from the tries made so far and how long
// the outage has lasted. The one rule of every link that opens itself
// again:
//
//   the outage has lasted   wait before try n (n = 0, 1, 2, ...)   so that
//   under a minute          250 ms x 2^n, at most 4 s              a blip is over within seconds
//   a minute or more        250 ms x 2^n, at most 30 s             a lost service gets 2 to 4 tries a minute
//
// Each wait is drawn between half and the whole of it, so that the clients
// one outage dropped together do not all knock together at its end. The
// count starts over when the link is back.
//
// The messaging and push links wait by it. The audio link never opens
// itself again: the room flow's entries open it, and it makes none while
// the messaging link is down.
//
// Lifetime and threads: owned by one link and used on its thread only.
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

namespace sdk::net {

class ReconnectBackoff {
public:
    static constexpr std::chrono::milliseconds kFirstWait{250};
    static constexpr std::chrono::milliseconds kQuickSpell{60000};
    static constexpr std::chrono::milliseconds kLongestQuickWait{4000};
    static constexpr std::chrono::milliseconds kLongestWait{30000};

    // A number in [0, 1): where a wait falls between half and the whole.
    using Random = std::function<double()>;

    // Without a random source, the system's.
    explicit ReconnectBackoff(Random random = {});

    // The longest wait before the next try, given the tries made so far in
    // the outage and how long it has lasted.
    static std::chrono::milliseconds longestWait(int triesSoFar, std::chrono::milliseconds lasted);

    // The wait before the next try, jittered; the first call after a reset
    // starts the outage at nowMs (the injected clock's).
    std::chrono::milliseconds nextWait(qint64 nowMs);
    // The link is back, or its owner starts over: the next wait starts a
    // new outage.
    void reset();
    // Waits handed out in this outage.
    int tries() const { return m_tries; }

private:
    Random m_random;
    int m_tries = 0;
    std::optional<qint64> m_outageStartMs;
};

} // namespace sdk::net
