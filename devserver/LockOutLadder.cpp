/*
 * Keeps each key's recent event times and lock state in a bounded table. record() appends a time
 * and, once the counted times reach the allowance, lock() sets a lock whose length doubles with
 * each lock-out; the queries only read that state.
 */
#include "devserver/LockOutLadder.h"

namespace devserver {

LockOutLadder::LockOutLadder(Steps steps, int maxKeys) : m_steps(steps), m_keys(maxKeys)
{
    // An allowance under 1 becomes 1, so at least one time is kept and one event is needed to
    // lock.
    m_steps.allowance = qMax(1, m_steps.allowance);
}

qint64 LockOutLadder::lockedForMs(const QString& key, qint64 nowMs) const
{
    const Key* found = m_keys.find(key);
    return found && found->lockedUntilMs > nowMs ? found->lockedUntilMs - nowMs : 0;
}

bool LockOutLadder::hasEventWithin(const QString& key, qint64 nowMs) const
{
    const Key* found = m_keys.find(key);
    return found && !found->times.isEmpty() && found->times.last() > nowMs - m_steps.windowMs;
}

int LockOutLadder::countedEvents(const Key& key, qint64 nowMs) const
{
    // Counts from the newest time back to the first one before both the window and the forgive
    // point: with a window of 1000 and now 5000, times 4001 to 5000 count.
    const qint64 from = qMax(key.countFromMs, nowMs - m_steps.windowMs + 1);
    int counted = 0;
    for (auto it = key.times.crbegin(); it != key.times.crend() && *it >= from; ++it)
        ++counted;
    return counted;
}

void LockOutLadder::record(const QString& key, qint64 nowMs)
{
    Key& entry = m_keys.touch(key);
    entry.times.append(nowMs);
    while (entry.times.size() > m_steps.allowance)
        entry.times.removeFirst();
    if (entry.lockedUntilMs <= nowMs && countedEvents(entry, nowMs) >= m_steps.allowance)
        lock(entry, nowMs);
}

void LockOutLadder::lock(Key& key, qint64 nowMs) const
{
    if (key.lockOuts > 0 && nowMs - key.lockedUntilMs >= m_steps.quietMs)
        key.lockOuts = 0;
    qint64 lockMs = m_steps.firstLockMs;
    // Doubling stops once the cap is reached: with a first lock of 60000 and a cap of 3600000, the
    // sixth step gives 3840000, which is cut to 3600000.
    for (int step = 0; step < key.lockOuts && lockMs < m_steps.longestLockMs; ++step)
        lockMs *= 2;
    key.lockedUntilMs = nowMs + qMin(lockMs, m_steps.longestLockMs);
    ++key.lockOuts;
}

void LockOutLadder::forgetLatest(const QString& key)
{
    Key* found = m_keys.find(key);
    if (found && !found->times.isEmpty())
        found->times.removeLast();
}

void LockOutLadder::forgive(const QString& key, qint64 nowMs)
{
    Key* found = m_keys.find(key);
    // Set to now + 1, so an event at this very time is not counted either; qMax never moves the
    // point back.
    if (found && found->lockedUntilMs <= nowMs)
        found->countFromMs = qMax(found->countFromMs, nowMs + 1);
}

void LockOutLadder::clearAll()
{
    m_keys.clear();
}

} // namespace devserver
