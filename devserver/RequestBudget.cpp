/*
 * A token bucket kept in thousandths of a unit, so each ms at perSecond units a second adds
 * perSecond thousandths without division.
 */
#include "devserver/RequestBudget.h"

#include <algorithm>

namespace devserver {

namespace {
constexpr qint64 kUnit = 1000;
} // namespace

RequestBudget::RequestBudget(qint64 burst, qint64 perSecond)
    : m_capacity(burst * kUnit), m_perSecond(perSecond), m_left(m_capacity)
{
}

bool RequestBudget::take(qint64 nowMs, qint64 cost)
{
    // A clock that steps back refills nothing.
    if (m_started && nowMs > m_lastMs)
        m_left = std::min(m_capacity, m_left + (nowMs - m_lastMs) * m_perSecond);
    if (!m_started || nowMs > m_lastMs)
        m_lastMs = nowMs;
    m_started = true;
    if (m_left < cost * kUnit)
        return false;
    m_left -= cost * kUnit;
    return true;
}

} // namespace devserver
