/*
 * Keeps one process-wide count of the answer bytes held by all claims. A claim adds to it as it
 * grows and subtracts its bytes when it is destroyed.
 */
#include "BLCore/BLHttpAnswerBudget.h"

#include "BLCore/BLHttpSettings.h"

#include <atomic>

namespace {

std::atomic<qint64> g_bytesHeld{0};

} // namespace

BLHttpAnswerBudget::Claim::~Claim()
{
    g_bytesHeld.fetch_sub(m_bytes);
}

bool BLHttpAnswerBudget::Claim::growTo(qint64 bytes)
{
    if (bytes <= m_bytes)
        return true;
    const qint64 more = bytes - m_bytes;
    const qint64 budget = BLHttpSettings::maxAnswerBytesHeld();
    qint64 held = g_bytesHeld.load();
    do {
        // If another thread changes the count between the load and the exchange,
        // compare_exchange_weak fails and reloads held, so the budget is checked again against the
        // new total. For example, with a budget of 1000 and 900 held, growing a claim from 50 to
        // 200 needs 150 more and is refused.
        if (held + more > budget)
            return false;
    } while (!g_bytesHeld.compare_exchange_weak(held, held + more));
    m_bytes = bytes;
    return true;
}

qint64 BLHttpAnswerBudget::bytesHeld()
{
    return g_bytesHeld.load();
}
