/*
 * Computes jittered waits before reconnecting from the tries of one outage and the time since its
 * first wait.
 */
#include "sdk/net/ReconnectBackoff.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace sdk::net {

ReconnectBackoff::ReconnectBackoff(Random random) : m_random(std::move(random))
{
    if (!m_random)
        m_random = [] { return QRandomGenerator::global()->generateDouble(); };
}

std::chrono::milliseconds ReconnectBackoff::longestWait(int triesSoFar, std::chrono::milliseconds lasted)
{
    // Twenty doublings are past every cap, and stay far from overflowing.
    const std::chrono::milliseconds doubled = kFirstWait * (1 << std::clamp(triesSoFar, 0, 20));
    // Example: after 5 tries, 250 ms x 32 = 8 s. That is cut to 4 s while the outage is under a
    // minute and kept at 8 s afterwards.
    return std::min(doubled, lasted < kQuickSpell ? kLongestQuickWait : kLongestWait);
}

std::chrono::milliseconds ReconnectBackoff::nextWait(qint64 nowMs)
{
    if (!m_outageStartMs)
        m_outageStartMs = nowMs;
    // A clock that goes back gives a zero-length outage rather than a negative one.
    const auto lasted = std::chrono::milliseconds(std::max<qint64>(0, nowMs - *m_outageStartMs));
    const std::chrono::milliseconds longest = longestWait(m_tries, lasted);
    ++m_tries;
    // Clamping keeps a stray random value within half to whole: a 4 s longest wait yields 2 to 4
    // s.
    const double share = 0.5 + 0.5 * std::clamp(m_random(), 0.0, 1.0);
    return std::chrono::milliseconds(std::llround(double(longest.count()) * share));
}

void ReconnectBackoff::reset()
{
    m_tries = 0;
    m_outageStartMs.reset();
}

} // namespace sdk::net
