#include "devserver/RateLimiter.h"

namespace devserver {

RateLimiter::RateLimiter(int maxEvents, qint64 windowMs, int maxKeys)
    : m_maxEvents(maxEvents), m_windowMs(windowMs), m_maxKeys(qMax(1, maxKeys))
{
}

void RateLimiter::dropOld(QList<qint64>& times, qint64 nowMs) const
{
    while (!times.isEmpty() && times.first() <= nowMs - m_windowMs)
        times.removeFirst();
}

bool RateLimiter::allows(const QString& key, qint64 nowMs)
{
    auto it = m_keys.find(key);
    if (it == m_keys.end())
        return true;
    dropOld(it->times, nowMs);
    return it->times.size() < m_maxEvents;
}

void RateLimiter::record(const QString& key, qint64 nowMs)
{
    auto it = m_keys.find(key);
    if (it == m_keys.end()) {
        if (m_keys.size() >= m_maxKeys) {
            m_keys.remove(m_byLatest.front());
            m_byLatest.pop_front();
        }
        it = m_keys.insert(key, Key{{}, m_byLatest.insert(m_byLatest.end(), key)});
    } else {
        m_byLatest.splice(m_byLatest.end(), m_byLatest, it->place);
    }
    dropOld(it->times, nowMs);
    it->times.append(nowMs);
    while (it->times.size() > m_maxEvents)
        it->times.removeFirst();
}

void RateLimiter::forgetLatest(const QString& key)
{
    auto it = m_keys.find(key);
    if (it != m_keys.end() && !it->times.isEmpty())
        it->times.removeLast();
}

void RateLimiter::clear(const QString& key)
{
    auto it = m_keys.find(key);
    if (it == m_keys.end())
        return;
    m_byLatest.erase(it->place);
    m_keys.erase(it);
}

void RateLimiter::clearAll()
{
    m_keys.clear();
    m_byLatest.clear();
}

} // namespace devserver
