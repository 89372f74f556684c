#include "devserver/SmsCodes.h"

#include "devserver/SignedToken.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>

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

bool SmsCodes::isKnown(const QString& mobile, const QByteArray& deviceKey, qint64 nowMs)
{
    const QList<DeviceKey>* keys = m_deviceKeys.find(mobile);
    if (!keys || deviceKey.size() != 2 * kDeviceKeyBytes)
        return false;
    const QByteArray hash = QCryptographicHash::hash(deviceKey, QCryptographicHash::Sha256);
    return std::any_of(keys->begin(), keys->end(), [&](const DeviceKey& key) {
        return key.grantedMs + kDeviceKeyMs > nowMs && SignedToken::equalInConstantTime(key.hash, hash);
    });
}

QByteArray SmsCodes::grantDeviceKey(const QString& mobile, qint64 nowMs)
{
    QByteArray secret(kDeviceKeyBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(secret.begin(), secret.end());
    const QByteArray deviceKey = secret.toHex();
    // Only a hash is kept: the table never holds what would let a reader in.
    QList<DeviceKey>& keys = m_deviceKeys.touch(mobile);
    keys.append({QCryptographicHash::hash(deviceKey, QCryptographicHash::Sha256), nowMs});
    while (keys.size() > kDeviceKeysPerNumber)
        keys.removeFirst();
    return deviceKey;
}

// How long a lock holds a request back, if it does: always when its
// client is neither clean nor known for the number; otherwise only while
// the allowance it may spend past the lock (the clean one, or else the
// known one) is spent too. A request let past is flagged in *past.
std::optional<qint64> SmsCodes::heldBack(Locks locks, bool clean, bool known, Past* past)
{
    if (locks.lockedMs == 0)
        return std::nullopt;
    if (clean && locks.cleanLockedMs == 0) {
        *past = Past::AsClean;
        return std::nullopt;
    }
    if (known && locks.knownLockedMs == 0) {
        *past = Past::AsKnown;
        return std::nullopt;
    }
    qint64 waitMs = locks.lockedMs;
    if (clean)
        waitMs = qMin(waitMs, locks.cleanLockedMs);
    if (known)
        waitMs = qMin(waitMs, locks.knownLockedMs);
    return waitMs;
}

// Which lock-out holds a request back, if one does; a request let past a
// lock-out is flagged in *past.
std::optional<SmsCodes::Hold> SmsCodes::holdOf(const Ladders& ladders, const QString& mobile, const QString& address,
                                               bool known, qint64 nowMs, PastLocks* past)
{
    if (!known) {
        if (const qint64 lockedMs = ladders.address.lockedForMs(address, nowMs))
            return Hold{Holder::Address, lockedMs};
    }
    const bool clean = !ladders.address.hasEventWithin(address, nowMs);
    const Locks number{ladders.number.lockedForMs(mobile, nowMs), ladders.cleanNumber.lockedForMs(mobile, nowMs),
                       ladders.knownNumber.lockedForMs(mobile, nowMs)};
    if (const auto waitMs = heldBack(number, clean, known, &past->number))
        return Hold{Holder::Number, *waitMs};
    const Locks inAll{ladders.inAll.lockedForMs(kInAll, nowMs), ladders.cleanInAll.lockedForMs(kInAll, nowMs),
                      ladders.knownInAll.lockedForMs(kInAll, nowMs)};
    if (const auto waitMs = heldBack(inAll, clean, known, &past->inAll))
        return Hold{Holder::InAll, *waitMs};
    return std::nullopt;
}

void SmsCodes::recordPast(LockOutLadder& clean, LockOutLadder& known, Past past, const QString& key, qint64 nowMs)
{
    if (past == Past::AsClean)
        clean.record(key, nowMs);
    else if (past == Past::AsKnown)
        known.record(key, nowMs);
}

void SmsCodes::takeBackPast(LockOutLadder& clean, LockOutLadder& known, Past past, const QString& key)
{
    if (past == Past::AsClean)
        clean.forgetLatest(key);
    else if (past == Past::AsKnown)
        known.forgetLatest(key);
}

// Counts against every limit, whoever spends: the odds in all and per
// number hold whatever the addresses.
void SmsCodes::record(Ladders& ladders, const QString& mobile, const QString& address, PastLocks past, qint64 nowMs)
{
    ladders.number.record(mobile, nowMs);
    ladders.address.record(address, nowMs);
    ladders.inAll.record(kInAll, nowMs);
    recordPast(ladders.cleanNumber, ladders.knownNumber, past.number, mobile, nowMs);
    recordPast(ladders.cleanInAll, ladders.knownInAll, past.inAll, kInAll, nowMs);
}

// Takes back what record() counted last (a code that signed in: only the
// number's owner can have used it).
void SmsCodes::takeBack(Ladders& ladders, const QString& mobile, const QString& address, PastLocks past)
{
    ladders.number.forgetLatest(mobile);
    ladders.address.forgetLatest(address);
    ladders.inAll.forgetLatest(kInAll);
    takeBackPast(ladders.cleanNumber, ladders.knownNumber, past.number, mobile);
    takeBackPast(ladders.cleanInAll, ladders.knownInAll, past.inAll, kInAll);
}

std::optional<SmsCodes::Refusal<SmsCodes::Issue>> SmsCodes::issueRefusal(const QString& mobile, const QString& address,
                                                                        bool known, qint64 nowMs, PastLocks* past)
{
    const QString pair = pairKey(mobile, address);
    const auto it = m_entries.constFind(pair);
    if (it != m_entries.constEnd() && !it->used && it->issuedMs + kResendIntervalMs > nowMs)
        return Refusal<Issue>{Issue::TooSoon, it->issuedMs + kResendIntervalMs - nowMs};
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

SmsCodes::Issue SmsCodes::issue(const QString& mobile, const QString& address, const QByteArray& deviceKey,
                                qint64 nowMs, QString* code, qint64* waitMs)
{
    PastLocks past;
    if (const auto refused = issueRefusal(mobile, address, isKnown(mobile, deviceKey, nowMs), nowMs, &past)) {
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
    m_entries.insert(pair, Entry{*code, address, nowMs, nowMs + kLifetimeMs, 0, false, past});
    record(m_codes, mobile, address, past, nowMs);
    return Issue::Sent;
}

std::optional<SmsCodes::Refusal<SmsCodes::Check>> SmsCodes::refusal(const QString& mobile, const QString& address,
                                                                   bool known, qint64 nowMs, PastLocks* past)
{
    const auto hold = holdOf(m_tries, mobile, address, known, nowMs, past);
    if (!hold)
        return std::nullopt;
    static constexpr Check kCheckBy[] = {Check::Blocked, Check::AddressBlocked, Check::Busy};
    return Refusal<Check>{kCheckBy[int(hold->by)], hold->waitMs};
}

SmsCodes::Check SmsCodes::consume(const QString& mobile, const QString& address, const QByteArray& deviceKey,
                                  const QString& code, qint64 nowMs, qint64* waitMs)
{
    const bool known = isKnown(mobile, deviceKey, nowMs);
    const auto answer = [waitMs](const Refusal<Check>& refused) {
        if (waitMs)
            *waitMs = refused.waitMs;
        return refused.outcome;
    };
    PastLocks past;
    if (const auto refused = refusal(mobile, address, known, nowMs, &past))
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
        record(m_tries, mobile, address, past, nowMs);
        PastLocks ignored;
        if (const auto refused = refusal(mobile, address, known, nowMs, &ignored))
            return answer(*refused);
        return it->wrongTries >= kMaxWrongTries ? Check::Locked : Check::Wrong;
    }
    it->used = true;
    takeBack(m_codes, mobile, address, it->past);
    // The wrong tries so far stay counted: were a sign-in to forgive them,
    // each of the owner's sign-ins would hand a guesser a new allowance.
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
        for (LockOutLadder* ladder : {&ladders->number, &ladders->cleanNumber, &ladders->knownNumber, &ladders->address,
                                      &ladders->inAll, &ladders->cleanInAll, &ladders->knownInAll})
            ladder->clearAll();
    }
}

void SmsCodes::dropExpired(qint64 nowMs)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->expiresMs <= nowMs ? m_entries.erase(it) : std::next(it);
}

} // namespace devserver
