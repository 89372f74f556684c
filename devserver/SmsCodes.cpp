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

// Which lock-out holds a request back, if one does; a clean address let
// past a lock-out is flagged in *past.
std::optional<SmsCodes::Hold> SmsCodes::holdOf(const Ladders& ladders, const QString& mobile, const QString& address,
                                               bool known, qint64 nowMs, PastLocks* past)
{
    if (known) {
        if (const qint64 lockedMs = ladders.pair.lockedForMs(pairKey(mobile, address), nowMs))
            return Hold{Holder::Number, lockedMs};
        return std::nullopt;
    }
    if (const qint64 lockedMs = ladders.address.lockedForMs(address, nowMs))
        return Hold{Holder::Address, lockedMs};
    const bool clean = !ladders.address.hasEventWithin(address, nowMs);
    if (const auto waitMs = heldBack(ladders.number.lockedForMs(mobile, nowMs),
                                     ladders.cleanNumber.lockedForMs(mobile, nowMs), clean, &past->number))
        return Hold{Holder::Number, *waitMs};
    if (const auto waitMs = heldBack(ladders.inAll.lockedForMs(kInAll, nowMs),
                                     ladders.cleanInAll.lockedForMs(kInAll, nowMs), clean, &past->inAll))
        return Hold{Holder::InAll, *waitMs};
    return std::nullopt;
}

void SmsCodes::record(Ladders& ladders, const QString& mobile, const QString& address, bool known, PastLocks past,
                      qint64 nowMs)
{
    if (known) {
        ladders.pair.record(pairKey(mobile, address), nowMs);
        return;
    }
    ladders.number.record(mobile, nowMs);
    ladders.address.record(address, nowMs);
    ladders.inAll.record(kInAll, nowMs);
    if (past.number)
        ladders.cleanNumber.record(mobile, nowMs);
    if (past.inAll)
        ladders.cleanInAll.record(kInAll, nowMs);
}

// Takes back what record() counted last (a code that signed in: only the
// number's owner can have used it).
void SmsCodes::takeBack(Ladders& ladders, const QString& mobile, const QString& address, bool known, PastLocks past)
{
    if (known) {
        ladders.pair.forgetLatest(pairKey(mobile, address));
        return;
    }
    ladders.number.forgetLatest(mobile);
    ladders.address.forgetLatest(address);
    ladders.inAll.forgetLatest(kInAll);
    if (past.number)
        ladders.cleanNumber.forgetLatest(mobile);
    if (past.inAll)
        ladders.cleanInAll.forgetLatest(kInAll);
}

std::optional<SmsCodes::Refusal<SmsCodes::Issue>> SmsCodes::issueRefusal(const QString& mobile, const QString& address,
                                                                        qint64 nowMs, PastLocks* past)
{
    const QString pair = pairKey(mobile, address);
    const auto it = m_entries.constFind(pair);
    if (it != m_entries.constEnd() && !it->used && it->issuedMs + kResendIntervalMs > nowMs)
        return Refusal<Issue>{Issue::TooSoon, it->issuedMs + kResendIntervalMs - nowMs};
    const bool known = isKnown(pair, nowMs);
    if (const auto hold = holdOf(m_codes, mobile, address, known, nowMs, past)) {
        static constexpr Issue kIssueBy[] = {Issue::NumberLimit, Issue::AddressLimit, Issue::Busy};
        return Refusal<Issue>{kIssueBy[int(hold->by)], hold->waitMs};
    }
    // A code that could not sign in because of the wrong tries in all is
    // not sent either.
    PastLocks ignored;
    if (const auto hold = holdOf(m_tries, mobile, address, known, nowMs, &ignored); hold && hold->by == Holder::InAll)
        return Refusal<Issue>{Issue::Busy, hold->waitMs};
    return std::nullopt;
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
    const bool known = isKnown(pair, nowMs);
    m_entries.insert(pair, Entry{*code, address, nowMs, nowMs + kLifetimeMs, 0, false, known, past});
    record(m_codes, mobile, address, known, past, nowMs);
    return Issue::Sent;
}

std::optional<SmsCodes::Refusal<SmsCodes::Check>> SmsCodes::refusal(const QString& mobile, const QString& address,
                                                                   qint64 nowMs, PastLocks* past)
{
    const auto hold = holdOf(m_tries, mobile, address, isKnown(pairKey(mobile, address), nowMs), nowMs, past);
    if (!hold)
        return std::nullopt;
    static constexpr Check kCheckBy[] = {Check::Blocked, Check::AddressBlocked, Check::Busy};
    return Refusal<Check>{kCheckBy[int(hold->by)], hold->waitMs};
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
    if (!SignedToken::equalInConstantTime(it->code.toUtf8(), code.toUtf8())) {
        ++it->wrongTries;
        record(m_tries, mobile, address, isKnown(pair, nowMs), past, nowMs);
        PastLocks ignored;
        if (const auto refused = refusal(mobile, address, nowMs, &ignored))
            return answer(*refused);
        return it->wrongTries >= kMaxWrongTries ? Check::Locked : Check::Wrong;
    }
    it->used = true;
    takeBack(m_codes, mobile, address, it->known, it->past);
    // The owner's slips no longer count (a lock-out a guesser caused
    // stands).
    m_tries.number.forgive(mobile, nowMs);
    m_tries.pair.forgive(pair, nowMs);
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
    for (Ladders* ladders : {&m_codes, &m_tries}) {
        for (LockOutLadder* ladder : {&ladders->number, &ladders->cleanNumber, &ladders->address, &ladders->inAll,
                                      &ladders->cleanInAll, &ladders->pair})
            ladder->clearAll();
    }
}

void SmsCodes::dropExpired(qint64 nowMs)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->expiresMs <= nowMs ? m_entries.erase(it) : std::next(it);
}

} // namespace devserver
