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

// How long a lock holds an address back, if it does: always when the
// address is not clean; a clean one only while the clean allowance is
// spent too (it may go again when either lock ends). A clean address let
// past the lock is flagged in *past.
std::optional<qint64> SmsCodes::heldBack(qint64 lockedMs, qint64 cleanLockedMs, bool clean, bool* past)
{
    if (lockedMs == 0)
        return std::nullopt;
    if (!clean)
        return lockedMs;
    if (cleanLockedMs > 0)
        return qMin(lockedMs, cleanLockedMs);
    *past = true;
    return std::nullopt;
}

std::optional<SmsCodes::Refusal<SmsCodes::Issue>> SmsCodes::issueRefusal(const QString& mobile, const QString& address,
                                                                        qint64 nowMs, PastLocks* past)
{
    const QString pair = pairKey(mobile, address);
    const auto it = m_entries.constFind(pair);
    if (it != m_entries.constEnd() && !it->used && it->issuedMs + kResendIntervalMs > nowMs)
        return Refusal<Issue>{Issue::TooSoon, it->issuedMs + kResendIntervalMs - nowMs};
    if (isKnown(pair, nowMs)) {
        if (const qint64 lockedMs = m_pairCodes.lockedForMs(pair, nowMs))
            return Refusal<Issue>{Issue::NumberLimit, lockedMs};
        return std::nullopt;
    }
    if (const qint64 lockedMs = m_addressCodes.lockedForMs(address, nowMs))
        return Refusal<Issue>{Issue::AddressLimit, lockedMs};
    const bool clean = !m_addressCodes.hasEventWithin(address, nowMs);
    // The clean allowance of codes is kept in all only: codes alone guess
    // nothing, the wrong tries have their own.
    if (const auto waitMs = heldBack(m_numberCodes.lockedForMs(mobile, nowMs),
                                          m_cleanCodesInAll.lockedForMs(kInAll, nowMs), clean, &past->number))
        return Refusal<Issue>{Issue::NumberLimit, *waitMs};
    if (const auto waitMs = heldBack(m_codesInAll.lockedForMs(kInAll, nowMs),
                                          m_cleanCodesInAll.lockedForMs(kInAll, nowMs), clean, &past->inAll))
        return Refusal<Issue>{Issue::Busy, *waitMs};
    // A code that could not sign in because of the wrong tries in all is
    // not sent either.
    PastLocks ignored;
    if (const auto refused = refusal(mobile, address, nowMs, &ignored); refused && refused->outcome == Check::Busy)
        return Refusal<Issue>{Issue::Busy, refused->waitMs};
    return std::nullopt;
}

void SmsCodes::recordCode(const QString& mobile, const QString& address, const Entry& entry, qint64 nowMs)
{
    const QString pair = pairKey(mobile, address);
    if (entry.known) {
        m_pairCodes.record(pair, nowMs);
        return;
    }
    m_numberCodes.record(mobile, nowMs);
    m_addressCodes.record(address, nowMs);
    m_codesInAll.record(kInAll, nowMs);
    if (entry.pastLock)
        m_cleanCodesInAll.record(kInAll, nowMs);
}

// A code that signed in: only the number's owner can have used it.
void SmsCodes::takeBackCode(const QString& mobile, const Entry& entry)
{
    if (entry.known) {
        m_pairCodes.forgetLatest(pairKey(mobile, entry.address));
        return;
    }
    m_numberCodes.forgetLatest(mobile);
    m_addressCodes.forgetLatest(entry.address);
    m_codesInAll.forgetLatest(kInAll);
    if (entry.pastLock)
        m_cleanCodesInAll.forgetLatest(kInAll);
}

SmsCodes::Issue SmsCodes::issue(const QString& mobile, const QString& address, qint64 nowMs, QString* code,
                                qint64* waitMs)
{
    PastLocks past;
    if (const auto refused = issueRefusal(mobile, address, nowMs, &past)) {
        if (waitMs)
            *waitMs = refused->waitMs;
        return refused->outcome;
    }
    if (m_entries.size() > m_sweepAbove) {
        dropExpired(nowMs);
        m_sweepAbove = qMax(kSweepAbove, 2 * m_entries.size());
    }
    *code = m_fixedCode
        ? *m_fixedCode
        : QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(10000), 4, 10, QLatin1Char('0'));
    const QString pair = pairKey(mobile, address);
    const Entry entry{*code, address, nowMs, nowMs + kLifetimeMs, 0, false, isKnown(pair, nowMs), past.number || past.inAll};
    m_entries.insert(pair, entry);
    recordCode(mobile, address, entry, nowMs);
    return Issue::Sent;
}

std::optional<SmsCodes::Refusal<SmsCodes::Check>> SmsCodes::refusal(const QString& mobile, const QString& address,
                                                                   qint64 nowMs, PastLocks* past)
{
    const QString pair = pairKey(mobile, address);
    if (isKnown(pair, nowMs)) {
        if (const qint64 lockedMs = m_pairTries.lockedForMs(pair, nowMs))
            return Refusal<Check>{Check::Blocked, lockedMs};
        return std::nullopt;
    }
    if (const qint64 lockedMs = m_addressTries.lockedForMs(address, nowMs))
        return Refusal<Check>{Check::AddressBlocked, lockedMs};
    const bool clean = !m_addressTries.hasEventWithin(address, nowMs);
    if (const auto waitMs = heldBack(m_numberTries.lockedForMs(mobile, nowMs),
                                          m_cleanNumberTries.lockedForMs(mobile, nowMs), clean, &past->number))
        return Refusal<Check>{Check::Blocked, *waitMs};
    if (const auto waitMs = heldBack(m_triesInAll.lockedForMs(kInAll, nowMs),
                                          m_cleanTriesInAll.lockedForMs(kInAll, nowMs), clean, &past->inAll))
        return Refusal<Check>{Check::Busy, *waitMs};
    return std::nullopt;
}

void SmsCodes::recordWrongTry(const QString& mobile, const QString& address, bool known, PastLocks past, qint64 nowMs)
{
    if (known) {
        m_pairTries.record(pairKey(mobile, address), nowMs);
        return;
    }
    m_numberTries.record(mobile, nowMs);
    m_addressTries.record(address, nowMs);
    m_triesInAll.record(kInAll, nowMs);
    if (past.number)
        m_cleanNumberTries.record(mobile, nowMs);
    if (past.inAll)
        m_cleanTriesInAll.record(kInAll, nowMs);
}

SmsCodes::Check SmsCodes::consume(const QString& mobile, const QString& address, const QString& code, qint64 nowMs,
                                  qint64* waitMs)
{
    const auto answer = [waitMs](const Refusal<Check>& refused) {
        if (waitMs)
            *waitMs = refused.waitMs;
        return refused.outcome;
    };
    PastLocks past;
    if (const auto refused = refusal(mobile, address, nowMs, &past))
        return answer(*refused);
    const QString pair = pairKey(mobile, address);
    auto it = m_entries.find(pair);
    if (it == m_entries.end() || it->used)
        return Check::Missing;
    if (it->expiresMs <= nowMs)
        return Check::Expired;
    if (it->wrongTries >= kMaxWrongTries)
        return Check::Locked;
    const bool known = isKnown(pair, nowMs);
    if (!SignedToken::equalInConstantTime(it->code.toUtf8(), code.toUtf8())) {
        ++it->wrongTries;
        recordWrongTry(mobile, address, known, past, nowMs);
        PastLocks ignored;
        if (const auto refused = refusal(mobile, address, nowMs, &ignored))
            return answer(*refused);
        return it->wrongTries >= kMaxWrongTries ? Check::Locked : Check::Wrong;
    }
    it->used = true;
    takeBackCode(mobile, *it);
    // The owner's slips no longer count (a lock-out a guesser caused
    // stands).
    m_numberTries.forgive(mobile, nowMs);
    m_pairTries.forgive(pair, nowMs);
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

int SmsCodes::wrongTries(const QString& mobile, const QString& address) const
{
    return m_entries.value(pairKey(mobile, address)).wrongTries;
}

void SmsCodes::liftResendWait()
{
    for (Entry& entry : m_entries)
        entry.issuedMs = 0;
}

void SmsCodes::resetLimits()
{
    liftResendWait();
    for (LockOutLadder* ladder : {&m_numberCodes, &m_addressCodes, &m_codesInAll, &m_cleanCodesInAll, &m_numberTries,
                                  &m_cleanNumberTries, &m_addressTries, &m_triesInAll, &m_cleanTriesInAll, &m_pairCodes,
                                  &m_pairTries})
        ladder->clearAll();
}

void SmsCodes::dropExpired(qint64 nowMs)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->expiresMs <= nowMs ? m_entries.erase(it) : std::next(it);
}

} // namespace devserver
