#include "realtime/BLListenerWait.h"

#include "platform/Clock.h"

#include <QRandomGenerator>

#include <algorithm>
#include <utility>

#include <spdlog/spdlog.h>

bool BLListenerWait::triesOnTimer(State state)
{
    return state != State::None;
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
    const State was = std::exchange(m_state, state);
    if (state != was)
        spdlog::info("【直播间】listener waits: {} -> {}", name(was), name(state));
    // Waiting for the start keeps a pace of its own: going into it or out
    // of it starts the timer over.
    const bool newPace = state != was && (state == State::ForStart || was == State::ForStart);
    if (!triesOnTimer(state))
        m_timer.cancel();
    else if (!m_timer.isPending() || newPace)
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
    if (m_state == State::ForStart)
        return nextStartLookUp();
    const int slowTries = m_tries - kQuickLaterEntries;
    if (slowTries < 0)
        return kLaterEntryInterval;
    const int doublings = std::min(slowTries + 1, 8);
    return std::min(kLaterEntryInterval * (1 << doublings), kLongestLaterEntryInterval);
}

// A minute from now, or the planned start when it comes sooner, spread.
std::chrono::milliseconds BLListenerWait::nextStartLookUp() const
{
    const qint64 untilStart = m_plannedStartMs - platform::Clock::shared().nowMs();
    if (untilStart <= 0 || untilStart >= kStartLookUpInterval.count())
        return kStartLookUpInterval;
    const auto spread = QRandomGenerator::global()->bounded(qint64(kStartLookUpSpread.count()));
    return std::chrono::milliseconds(untilStart + spread);
}

void BLListenerWait::schedule()
{
    if (m_tries == kQuickLaterEntries && m_state != State::ForStart)
        spdlog::info("【直播间】the host did not come after {} tries; trying less often", m_tries);
    m_timer.schedule(nextDelay(), [this] {
        if (m_stopped || !triesOnTimer(m_state))
            return;
        if (m_state != State::ForStart)
            ++m_tries;
        const State tried = m_state;
        // The try may end the wait or move it; the timer goes on only
        // while a timed state lasts.
        schedule();
        m_tryAgain(tried);
    });
}
