#include "devserver/RequestBudget.h"

#include <algorithm>

namespace devserver {

namespace {
constexpr qint64 kUnit = 1000;
} // namespace

RequestBudget::RequestBudget(int burst, int perSecond)
    : m_capacity(qint64(burst) * kUnit), m_perSecond(perSecond), m_left(m_capacity)
{
}

bool RequestBudget::take(qint64 nowMs)
{
    // A clock that steps back refills nothing.
    if (m_started && nowMs > m_lastMs)
        m_left = std::min(m_capacity, m_left + (nowMs - m_lastMs) * m_perSecond);
    if (!m_started || nowMs > m_lastMs)
        m_lastMs = nowMs;
    m_started = true;
    if (m_left < kUnit)
        return false;
    m_left -= kUnit;
    return true;
}

} // namespace devserver
