/*
 * Counts the bodies under way for each address and the bytes they hold in all. hold only grows a
 * body's share, and endBody gives back both.
 */
#include "devserver/BodyBudget.h"

namespace devserver {

BodyBudget::BodyBudget(qint64 maxHeldBytes, int maxBodiesPerAddress)
    : m_maxHeld(maxHeldBytes), m_maxPerAddress(qMax(1, maxBodiesPerAddress))
{
}

bool BodyBudget::startBody(const QHostAddress& address)
{
    int& bodies = m_bodies[address];
    if (bodies >= m_maxPerAddress)
        return false;
    ++bodies;
    return true;
}

bool BodyBudget::hold(qint64* held, qint64 bytes)
{
    // Only growth is counted: with *held at 100 KiB, a call for 80 KiB changes nothing, and one
    // for 150 KiB takes 50 KiB more.
    if (bytes <= kUncountedBytes || bytes <= *held)
        return true;
    if (m_held - *held + bytes > m_maxHeld)
        return false;
    m_held += bytes - *held;
    *held = bytes;
    return true;
}

void BodyBudget::endBody(const QHostAddress& address, qint64* held)
{
    m_held -= *held;
    *held = 0;
    auto it = m_bodies.find(address);
    if (it != m_bodies.end() && --*it <= 0)
        m_bodies.erase(it);
}

} // namespace devserver
