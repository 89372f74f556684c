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

QString SmsCodes::pairKey(const QString& mobile, const QString& address)
{
    return mobile + QLatin1Char(' ') + address;
}

bool SmsCodes::isKnown(const QString& pair, qint64 nowMs)
{
    return !m_knownAddresses.allows(pair, nowMs);
}

std::optional<SmsCodes::Issue> SmsCodes::issueRefusal(const QString& mobile, const QString& address, qint64 nowMs)
{
    const QString pair = pairKey(mobile, address);
    const auto it = m_entries.constFind(pair);
    if (it != m_entries.constEnd() && !it->used && it->issuedMs + kResendIntervalMs > nowMs)
        return Issue::TooSoon;
    if (isKnown(pair, nowMs))
        return m_codesSentByPair.allows(pair, nowMs) ? std::nullopt : std::optional(Issue::DailyLimit);
    if (!m_codesSent.allows(mobile, nowMs))
        return Issue::DailyLimit;
    if (!m_codesSentByAddress.allows(address, nowMs))
        return Issue::AddressLimit;
    // A code nobody could sign in with while wrong tries in all are spent
    // is not sent either.
    if (!m_codesSentInAll.allows(kInAll, nowMs) || !m_wrongTriesInAll.allows(kInAll, nowMs))
        return Issue::Busy;
    return std::nullopt;
}

SmsCodes::Issue SmsCodes::issue(const QString& mobile, const QString& address, qint64 nowMs, QString* code)
{
    if (const auto refused = issueRefusal(mobile, address, nowMs))
        return *refused;
    if (m_entries.size() > m_sweepAbove) {
        dropExpired(nowMs);
        m_sweepAbove = qMax(kSweepAbove, 2 * m_entries.size());
    }
    *code = m_fixedCode
        ? *m_fixedCode
        : QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(10000), 4, 10, QLatin1Char('0'));
    const QString pair = pairKey(mobile, address);
    const bool known = isKnown(pair, nowMs);
    m_entries.insert(pair, Entry{*code, address, nowMs, nowMs + kLifetimeMs, 0, false, known});
    m_codesSentByPair.record(pair, nowMs);
    if (!known) {
        m_codesSent.record(mobile, nowMs);
        m_codesSentByAddress.record(address, nowMs);
        m_codesSentInAll.record(kInAll, nowMs);
    }
    return Issue::Sent;
}

std::optional<SmsCodes::Check> SmsCodes::refusal(const QString& mobile, const QString& address, qint64 nowMs)
{
    const QString pair = pairKey(mobile, address);
    if (isKnown(pair, nowMs))
        return m_wrongTriesByPair.allows(pair, nowMs) ? std::nullopt : std::optional(Check::Blocked);
    if (!m_wrongTries.allows(mobile, nowMs))
        return Check::Blocked;
    if (!m_wrongTriesByAddress.allows(address, nowMs))
        return Check::AddressBlocked;
    if (!m_wrongTriesInAll.allows(kInAll, nowMs))
        return Check::Busy;
    return std::nullopt;
}

void SmsCodes::recordWrongTry(const QString& mobile, const QString& address, bool known, qint64 nowMs)
{
    m_wrongTriesByPair.record(pairKey(mobile, address), nowMs);
    if (known)
        return;
    m_wrongTries.record(mobile, nowMs);
    m_wrongTriesByAddress.record(address, nowMs);
    m_wrongTriesInAll.record(kInAll, nowMs);
}

SmsCodes::Check SmsCodes::consume(const QString& mobile, const QString& address, const QString& code, qint64 nowMs)
{
    if (const auto refused = refusal(mobile, address, nowMs))
        return *refused;
    const QString pair = pairKey(mobile, address);
    auto it = m_entries.find(pair);
    if (it == m_entries.end() || it->used)
        return Check::Missing;
    if (it->expiresMs <= nowMs)
        return Check::Expired;
    if (it->wrongTries >= kMaxWrongTries)
        return Check::Locked;
    if (!SignedToken::equalInConstantTime(it->code.toUtf8(), code.toUtf8())) {
        ++it->wrongTries;
        recordWrongTry(mobile, address, isKnown(pair, nowMs), nowMs);
        if (const auto refused = refusal(mobile, address, nowMs))
            return *refused;
        return it->wrongTries >= kMaxWrongTries ? Check::Locked : Check::Wrong;
    }
    it->used = true;
    m_codesSentByPair.forgetLatest(pair);
    if (!it->known) {
        m_codesSent.forgetLatest(mobile);
        m_codesSentByAddress.forgetLatest(it->address);
        m_codesSentInAll.forgetLatest(kInAll);
    }
    m_wrongTries.clear(mobile);
    m_wrongTriesByPair.clear(pair);
    m_knownAddresses.clear(pair);
    m_knownAddresses.record(pair, nowMs);
    return Check::Accepted;
}

std::optional<QString> SmsCodes::last(const QString& mobile) const
{
    // A development control: a walk over the codes held is quick enough.
    const QString prefix = pairKey(mobile, QString());
    const Entry* latest = nullptr;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it.key().startsWith(prefix) && (!latest || it->issuedMs >= latest->issuedMs))
            latest = &it.value();
    }
    return latest ? std::optional(latest->code) : std::nullopt;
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
                                 &m_codesSentInAll, &m_wrongTriesInAll, &m_codesSentByPair, &m_wrongTriesByPair})
        limiter->clearAll();
}

void SmsCodes::dropExpired(qint64 nowMs)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->expiresMs <= nowMs ? m_entries.erase(it) : std::next(it);
}

} // namespace devserver
