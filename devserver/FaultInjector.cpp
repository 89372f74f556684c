/*
 * Holds one armed fault per path with a countdown of the answers it still applies to.
 */
#include "devserver/FaultInjector.h"

namespace devserver {

void FaultInjector::arm(const QString& path, const Fault& fault, int count)
{
    // A count of zero or less disarms the path. Arming again replaces the earlier fault and count.
    if (count <= 0)
        m_armed.remove(path);
    else
        m_armed.insert(path, Armed{fault, count});
}

std::optional<FaultInjector::Fault> FaultInjector::take(const QString& path)
{
    auto it = m_armed.find(path);
    if (it == m_armed.end())
        return std::nullopt;
    const Fault fault = it->fault;
    // With a count of 2, two take() calls return the fault and the third returns nothing.
    if (--it->remaining <= 0)
        m_armed.erase(it);
    return fault;
}

} // namespace devserver
