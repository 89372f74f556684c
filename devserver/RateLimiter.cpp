#include "devserver/RateLimiter.h"

namespace devserver {

RateLimiter::RateLimiter(int maxEvents, qint64 windowMs, int maxKeys)
    : m_maxEvents(maxEvents), m_windowMs(windowMs), m_maxKeys(maxKeys)
{
}

void RateLimiter::dropOld(QList<qint64>& times, qint64 nowMs) const
{
    while (!times.isEmpty() && times.first() <= nowMs - m_windowMs)
        times.removeFirst();
}

bool RateLimiter::makeRoom(qint64 nowMs)
{
    for (auto it = m_events.begin(); it != m_events.end();) {
        dropOld(*it, nowMs);
        it = it->isEmpty() ? m_events.erase(it) : std::next(it);
    }
    return m_events.size() < m_maxKeys;
}

bool RateLimiter::allows(const QString& key, qint64 nowMs)
{
    auto it = m_events.find(key);
    if (it == m_events.end())
        return m_events.size() < m_maxKeys || makeRoom(nowMs);
    dropOld(*it, nowMs);
    return it->size() < m_maxEvents;
}

void RateLimiter::record(const QString& key, qint64 nowMs)
{
    if (!m_events.contains(key) && m_events.size() >= m_maxKeys && !makeRoom(nowMs))
        return;
    QList<qint64>& times = m_events[key];
    dropOld(times, nowMs);
    times.append(nowMs);
    while (times.size() > m_maxEvents)
        times.removeFirst();
}

void RateLimiter::forgetLatest(const QString& key)
{
    auto it = m_events.find(key);
    if (it != m_events.end() && !it->isEmpty())
        it->removeLast();
}

void RateLimiter::clear(const QString& key)
{
    m_events.remove(key);
}

void RateLimiter::clearAll()
{
    m_events.clear();
}

} // namespace devserver
