#include "realtime/BLListenerWait.h"

#include <algorithm>

#include <spdlog/spdlog.h>

bool BLListenerWait::triesOnTimer(State state)
{
    return state == State::ForChatGroup || state == State::ForOnAirState || state == State::ForHost
           || state == State::AudioRoomLost;
}

const char* BLListenerWait::name(State state)
{
    switch (state) {
    case State::None:
        return "none";
    case State::ForChatGroup:
        return "for the chat group";
    case State::ForOnAirState:
        return "for the on-air state";
    case State::ForStart:
        return "for the start";
    case State::ForHost:
        return "for the host";
    case State::AudioRoomLost:
        return "audio room lost";
    }
    return "?";
}

void BLListenerWait::moveTo(State state)
{
    if (m_stopped)
        return;
    if (state != m_state)
        spdlog::info("【直播间】listener waits: {} -> {}", name(m_state), name(state));
    m_state = state;
    if (!triesOnTimer(state))
        m_timer.cancel();
    else if (!m_timer.isPending())
        schedule();
}

void BLListenerWait::end()
{
    m_state = State::None;
    m_tries = 0;
    m_timer.cancel();
}

void BLListenerWait::stop()
{
    m_stopped = true;
    m_timer.cancel();
}

// kLaterEntryInterval for the quick tries, then twice the last wait,
// never more than kLongestLaterEntryInterval.
std::chrono::milliseconds BLListenerWait::nextDelay() const
{
    const int slowTries = m_tries - kQuickLaterEntries;
    if (slowTries < 0)
        return kLaterEntryInterval;
    const int doublings = std::min(slowTries + 1, 8);
    return std::min(kLaterEntryInterval * (1 << doublings), kLongestLaterEntryInterval);
}

void BLListenerWait::schedule()
{
    if (m_tries == kQuickLaterEntries)
        spdlog::info("【直播间】the host did not come after {} tries; trying less often", m_tries);
    m_timer.schedule(nextDelay(), [this] {
        if (m_stopped || !triesOnTimer(m_state))
            return;
        ++m_tries;
        const State tried = m_state;
        // The try may end the wait or move it; the timer goes on only
        // while a timed state lasts.
        schedule();
        m_tryAgain(tried);
    });
}
