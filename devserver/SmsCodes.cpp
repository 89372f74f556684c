#include "devserver/SmsCodes.h"

#include "devserver/SignedToken.h"

#include <QRandomGenerator>

namespace devserver {

namespace {
// Codes of this many numbers are held before expired ones are swept out.
constexpr int kSweepAbove = 10000;
} // namespace

SmsCodes::SmsCodes(std::optional<QString> fixedCode) : m_fixedCode(std::move(fixedCode)) {}

SmsCodes::Issue SmsCodes::issue(const QString& mobile, qint64 nowMs, QString* code)
{
    const auto it = m_entries.constFind(mobile);
    if (it != m_entries.constEnd() && !it->used && it->issuedMs + kResendIntervalMs > nowMs)
        return Issue::TooSoon;
    if (!m_codesSent.allows(mobile, nowMs))
        return Issue::DailyLimit;
    if (m_entries.size() > kSweepAbove)
        dropExpired(nowMs);
    *code = m_fixedCode
        ? *m_fixedCode
        : QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(10000), 4, 10, QLatin1Char('0'));
    m_entries.insert(mobile, Entry{*code, nowMs, nowMs + kLifetimeMs, 0, false});
    m_codesSent.record(mobile, nowMs);
    return Issue::Sent;
}

SmsCodes::Check SmsCodes::consume(const QString& mobile, const QString& code, qint64 nowMs)
{
    if (!m_wrongTries.allows(mobile, nowMs))
        return Check::Blocked;
    auto it = m_entries.find(mobile);
    if (it == m_entries.end() || it->used)
        return Check::Missing;
    if (it->expiresMs <= nowMs)
        return Check::Expired;
    if (it->wrongTries >= kMaxWrongTries)
        return Check::Locked;
    if (!SignedToken::equalInConstantTime(it->code.toUtf8(), code.toUtf8())) {
        ++it->wrongTries;
        m_wrongTries.record(mobile, nowMs);
        if (!m_wrongTries.allows(mobile, nowMs))
            return Check::Blocked;
        return it->wrongTries >= kMaxWrongTries ? Check::Locked : Check::Wrong;
    }
    it->used = true;
    m_codesSent.forgetLatest(mobile);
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
    m_codesSent.clearAll();
    m_wrongTries.clearAll();
}

void SmsCodes::dropExpired(qint64 nowMs)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->expiresMs <= nowMs ? m_entries.erase(it) : std::next(it);
}

} // namespace devserver
