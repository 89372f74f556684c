/*
 * Keeps each key's event times in a StalestFirstTable: allows only reads via find, while record
 * touches the key and appends; both first drop times that left the window.
 */
#include "devserver/RateLimiter.h"

namespace devserver {

RateLimiter::RateLimiter(int maxEvents, qint64 windowMs, int maxKeys)
    : m_maxEvents(maxEvents), m_windowMs(windowMs), m_keys(maxKeys)
{
}

void RateLimiter::dropOld(QList<qint64>& times, qint64 nowMs) const
{
    // An event exactly one window old drops: window 1000, now 5000, time 4000 goes.
    while (!times.isEmpty() && times.first() <= nowMs - m_windowMs)
        times.removeFirst();
}

bool RateLimiter::allows(const QString& key, qint64 nowMs)
{
    QList<qint64>* times = m_keys.find(key);
    // An unknown key is allowed and no entry is created for it.
    if (!times)
        return true;
    dropOld(*times, nowMs);
    return times->size() < m_maxEvents;
}

void RateLimiter::record(const QString& key, qint64 nowMs)
{
    QList<qint64>& times = m_keys.touch(key);
    dropOld(times, nowMs);
    times.append(nowMs);
    // Keeps at most maxEvents times per key.
    while (times.size() > m_maxEvents)
        times.removeFirst();
}

void RateLimiter::forgetLatest(const QString& key)
{
    QList<qint64>* times = m_keys.find(key);
    if (times && !times->isEmpty())
        times->removeLast();
}

void RateLimiter::clear(const QString& key)
{
    m_keys.remove(key);
}

void RateLimiter::clearAll()
{
    m_keys.clear();
}

} // namespace devserver
