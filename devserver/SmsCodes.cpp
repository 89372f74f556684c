#include "devserver/SmsCodes.h"

#include "devserver/SignedToken.h"

#include <QRandomGenerator>

namespace devserver {

namespace {
// Codes of this many numbers are held before expired ones are swept out.
constexpr qsizetype kSweepAbove = 10000;
// The one key of the limits in all.
const QString kInAll;
} // namespace

SmsCodes::SmsCodes(std::optional<QString> fixedCode) : m_fixedCode(std::move(fixedCode)), m_sweepAbove(kSweepAbove) {}

SmsCodes::Issue SmsCodes::issue(const QString& mobile, const QString& address, qint64 nowMs, QString* code)
{
    const auto it = m_entries.constFind(mobile);
    if (it != m_entries.constEnd() && !it->used && it->issuedMs + kResendIntervalMs > nowMs)
        return Issue::TooSoon;
    if (!m_codesSent.allows(mobile, nowMs))
        return Issue::DailyLimit;
    if (!m_codesSentByAddress.allows(address, nowMs))
        return Issue::AddressLimit;
    // A code nobody could sign in with while wrong tries in all are spent
    // is not sent either.
    if (!m_codesSentInAll.allows(kInAll, nowMs) || !m_wrongTriesInAll.allows(kInAll, nowMs))
        return Issue::Busy;
    if (m_entries.size() > m_sweepAbove) {
        dropExpired(nowMs);
        m_sweepAbove = qMax(kSweepAbove, 2 * m_entries.size());
    }
    *code = m_fixedCode
        ? *m_fixedCode
        : QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(10000), 4, 10, QLatin1Char('0'));
    m_entries.insert(mobile, Entry{*code, address, nowMs, nowMs + kLifetimeMs, 0, false});
    m_codesSent.record(mobile, nowMs);
    m_codesSentByAddress.record(address, nowMs);
    m_codesSentInAll.record(kInAll, nowMs);
    return Issue::Sent;
}

std::optional<SmsCodes::Check> SmsCodes::refusal(const QString& mobile, const QString& address, qint64 nowMs)
{
    if (!m_wrongTries.allows(mobile, nowMs))
        return Check::Blocked;
    if (!m_wrongTriesByAddress.allows(address, nowMs))
        return Check::AddressBlocked;
    if (!m_wrongTriesInAll.allows(kInAll, nowMs))
        return Check::Busy;
    return std::nullopt;
}

void SmsCodes::recordWrongTry(const QString& mobile, const QString& address, qint64 nowMs)
{
    m_wrongTries.record(mobile, nowMs);
    m_wrongTriesByAddress.record(address, nowMs);
    m_wrongTriesInAll.record(kInAll, nowMs);
}

SmsCodes::Check SmsCodes::consume(const QString& mobile, const QString& address, const QString& code, qint64 nowMs)
{
    if (const auto refused = refusal(mobile, address, nowMs))
        return *refused;
    auto it = m_entries.find(mobile);
    if (it == m_entries.end() || it->used)
        return Check::Missing;
    if (it->expiresMs <= nowMs)
        return Check::Expired;
    if (it->wrongTries >= kMaxWrongTries)
        return Check::Locked;
    if (!SignedToken::equalInConstantTime(it->code.toUtf8(), code.toUtf8())) {
        ++it->wrongTries;
        recordWrongTry(mobile, address, nowMs);
        if (const auto refused = refusal(mobile, address, nowMs))
            return *refused;
        return it->wrongTries >= kMaxWrongTries ? Check::Locked : Check::Wrong;
    }
    it->used = true;
    m_codesSent.forgetLatest(mobile);
    m_codesSentByAddress.forgetLatest(it->address);
    m_codesSentInAll.forgetLatest(kInAll);
    m_wrongTries.clear(mobile);
    return Check::Accepted;
}

std::optional<QString> SmsCodes::last(const QString& mobile) const
{
    const auto it = m_entries.find(mobile);
    if (it == m_entries.end())
        return std::nullopt;
    return it->code;
}

void SmsCodes::liftResendWait()
{
    for (Entry& entry : m_entries)
        entry.issuedMs = 0;
}

void SmsCodes::resetLimits()
{
    liftResendWait();
    for (RateLimiter* limiter : {&m_codesSent, &m_wrongTries, &m_codesSentByAddress, &m_wrongTriesByAddress,
                                 &m_codesSentInAll, &m_wrongTriesInAll})
        limiter->clearAll();
}

void SmsCodes::dropExpired(qint64 nowMs)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->expiresMs <= nowMs ? m_entries.erase(it) : std::next(it);
}

} // namespace devserver
