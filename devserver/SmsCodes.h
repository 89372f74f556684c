#pragma once
// The SMS codes sent for phone login. They live in memory only: a code is
// short-lived, single-use and voided after a few wrong tries. Guessing is
// bounded per number, per client address and in all, so that guesses
// spread over many numbers are refused as surely as guesses on one. A key
// that spends its allowance is locked for minutes that double with each
// further lock-out, up to hours (LockOutLadder), never for a day.
//
// A lock-out costs the one who caused it, not everybody: the locks of a
// number and those in all hold back only addresses that spent something
// themselves (a wrong try within the day, for sign-in; a code that did not
// sign in within the hour, for codes). A clean address gets past them, but
// what clean addresses spend past a lock has an allowance of its own, per
// number and in all: locking everybody out takes that many fresh
// addresses, while a guesser needs one. The lock of an address holds back
// that address, whatever it asks.
//
// A client that signed in to a number got a device key for it (a random
// secret, kept here only as a hash, for kDeviceKeyMs; a number keeps its
// latest kDeviceKeysPerNumber). A request that
// carries a key of its number (a known client) is not held back by its
// address's lock, and gets past the locks of the number and in all with
// known allowances of their own, which only the number's own devices can
// spend: a guesser does not lock the owner out, not even at the owner's own
// address. The address makes nobody known: many users share one (a NAT,
// every local client at 127.0.0.1). Every wrong try counts against the
// number, the address and the limits in all, whoever makes it. So guessing
// keeps its odds whatever the addresses: at most 117 judged guesses a day
// in all and 31 on one number (PROTOCOL.md works it out). A sign-in
// forgives nothing: what a guesser spent stays spent.
//
// A code can be tried only from the address it was sent to, so no guesser
// at another address voids the owner's code. A code that signed in counts
// against none of the limits: only the number's owner can have used it.
//
// Every table is bounded and makes room by forgetting its stalest keys;
// none refuses new numbers for being full.
#include "devserver/LockOutLadder.h"
#include "devserver/RateLimiter.h"
#include "devserver/StalestFirstTable.h"

#include <QHash>
#include <QString>
#include <optional>

namespace devserver {

class SmsCodes {
public:
    static constexpr qint64 kMinuteMs = 60 * 1000;
    static constexpr qint64 kHourMs = 60 * kMinuteMs;
    static constexpr qint64 kDayMs = 24 * kHourMs;
    static constexpr qint64 kLifetimeMs = 10 * kMinuteMs;
    static constexpr int kMaxWrongTries = 5;
    static constexpr qint64 kResendIntervalMs = kMinuteMs;
    // How long a device key stays valid for its number (as long as a
    // session lasts), and the most bytes of one that are read.
    static constexpr qint64 kDeviceKeyMs = 30 * kDayMs;
    static constexpr qsizetype kDeviceKeyBytes = 16;
    // A number keeps its latest few keys (a few devices), and keys are
    // kept for this many numbers, the stalest forgotten first.
    static constexpr int kDeviceKeysPerNumber = 5;
    static constexpr int kDeviceKeyNumbers = 100000;

    // Lock-outs of addresses and in all: 15 minutes, doubling up to 4 hours;
    // of a number, for codes as for wrong tries: an hour, doubling up to 8
    // hours, since one number is what a targeted guess aims at. A day
    // without a lock-out starts a key again from its first step.
    static constexpr qint64 kFirstLockMs = 15 * kMinuteMs;
    static constexpr qint64 kLongestLockMs = 4 * kHourMs;
    static constexpr qint64 kFirstNumberLockMs = kHourMs;
    static constexpr qint64 kLongestNumberLockMs = 8 * kHourMs;
    static constexpr qint64 kQuietMs = kDayMs;

    // Allowances of wrong tries, within a day.
    static constexpr int kWrongTriesPerNumber = 10;
    static constexpr int kCleanWrongTriesPerNumber = 3;
    static constexpr int kWrongTriesPerAddress = 30;
    static constexpr int kWrongTriesInAll = 50;
    static constexpr int kCleanWrongTriesInAll = 30;
    static constexpr int kKnownWrongTriesPerNumber = 3;
    static constexpr int kKnownWrongTriesInAll = 10;
    // Allowances of codes that did not sign in: a number's within a day,
    // the others within an hour.
    static constexpr int kCodesPerNumber = 10;
    static constexpr int kCleanCodesPerNumber = 10;
    static constexpr int kCodesPerAddress = 20;
    static constexpr int kCodesInAll = 100;
    static constexpr int kCleanCodesInAll = 100;
    static constexpr int kKnownCodesPerNumber = 10;
    static constexpr int kKnownCodesInAll = 100;

    // Blocked: the number's wrong tries; AddressBlocked: the address's;
    // Busy: the wrong tries in all. None of the three signs in, the right
    // code included.
    enum class Check { Accepted, Wrong, Missing, Expired, Locked, Blocked, AddressBlocked, Busy };
    // NumberLimit: the number's codes; AddressLimit: the address's; Busy:
    // the codes in all, or the wrong tries in all (a code that could not
    // sign in is not sent).
    enum class Issue { Sent, TooSoon, NumberLimit, AddressLimit, Busy };

    // fixedCode: every code is this one (a development setting; the limits
    // hold all the same).
    explicit SmsCodes(std::optional<QString> fixedCode);

    // address: the client's address, as the limits per address count it.
    // deviceKey: what the client sent as its key for the number (empty for
    // none). waitMs, when given, is set on a refusal to how long the
    // refusal lasts.
    Issue issue(const QString& mobile, const QString& address, const QByteArray& deviceKey, qint64 nowMs,
                QString* code, qint64* waitMs = nullptr);
    Check consume(const QString& mobile, const QString& address, const QByteArray& deviceKey, const QString& code,
                  qint64 nowMs, qint64* waitMs = nullptr);
    // A fresh device key for a number that has just signed in (consume()
    // said Accepted), in hex; the number keeps its latest few.
    QByteArray grantDeviceKey(const QString& mobile, qint64 nowMs);
    std::optional<QString> last(const QString& mobile) const;
    // The wrong tries the number's code sent to this address has had.
    int wrongTries(const QString& mobile, const QString& address) const;
    // Development controls: as if a minute had passed for every number, and
    // as if a day had (every lock-out over and forgotten).
    void liftResendWait();
    void resetLimits();

private:
    template<class Outcome>
    struct Refusal {
        Outcome outcome;
        qint64 waitMs;
    };
    // Whether a request got past a lock, and as what: what it spends
    // counts against the clean or the known allowance.
    enum class Past { No, AsClean, AsKnown };
    struct PastLocks {
        Past number = Past::No;
        Past inAll = Past::No;
    };
    // The lock-outs of one kind of spending: codes that did not sign in,
    // or wrong tries.
    struct Ladders {
        LockOutLadder number;
        LockOutLadder cleanNumber; // spent past the number's lock-out, by clean addresses
        LockOutLadder knownNumber; // and by the number's known clients
        LockOutLadder address;
        LockOutLadder inAll;
        LockOutLadder cleanInAll; // spent past the lock-out in all, by clean addresses
        LockOutLadder knownInAll; // and by known clients of their numbers
    };
    enum class Holder { Number, Address, InAll };
    struct Hold {
        Holder by;
        qint64 waitMs;
    };
    struct Entry {
        QString code;
        QString address; // that asked for it
        qint64 issuedMs = 0;
        qint64 expiresMs = 0;
        int wrongTries = 0;
        bool used = false;
        PastLocks past;
    };
    static QString pairKey(const QString& mobile, const QString& address);
    struct DeviceKey {
        QByteArray hash; // SHA-256 of the key
        qint64 grantedMs = 0;
    };
    bool isKnown(const QString& mobile, const QByteArray& deviceKey, qint64 nowMs);
    struct Locks {
        qint64 lockedMs = 0;
        qint64 cleanLockedMs = 0;
        qint64 knownLockedMs = 0;
    };
    static std::optional<qint64> heldBack(Locks locks, bool clean, bool known, Past* past);
    static void recordPast(LockOutLadder& clean, LockOutLadder& known, Past past, const QString& key, qint64 nowMs);
    static void takeBackPast(LockOutLadder& clean, LockOutLadder& known, Past past, const QString& key);
    static std::optional<Hold> holdOf(const Ladders& ladders, const QString& mobile, const QString& address, bool known,
                                      qint64 nowMs, PastLocks* past);
    static void record(Ladders& ladders, const QString& mobile, const QString& address, PastLocks past, qint64 nowMs);
    static void takeBack(Ladders& ladders, const QString& mobile, const QString& address, PastLocks past);
    std::optional<Refusal<Issue>> issueRefusal(const QString& mobile, const QString& address, bool known,
                                               qint64 nowMs, PastLocks* past);
    std::optional<Refusal<Check>> refusal(const QString& mobile, const QString& address, bool known, qint64 nowMs,
                                          PastLocks* past);
    void dropExpired(qint64 nowMs);

    std::optional<QString> m_fixedCode;
    // By number and address (pairKey).
    QHash<QString, Entry> m_entries;
    // Codes are held up to this many numbers before expired ones are swept
    // out; it doubles while the live ones fill it.
    qsizetype m_sweepAbove;

    static constexpr LockOutLadder::Steps steps(int allowance, qint64 windowMs)
    {
        return {allowance, windowMs, kFirstLockMs, kLongestLockMs, kQuietMs};
    }
    static constexpr LockOutLadder::Steps numberSteps(int allowance, qint64 windowMs)
    {
        return {allowance, windowMs, kFirstNumberLockMs, kLongestNumberLockMs, kQuietMs};
    }
    Ladders m_codes{.number = LockOutLadder(numberSteps(kCodesPerNumber, kDayMs)),
                    .cleanNumber = LockOutLadder(numberSteps(kCleanCodesPerNumber, kDayMs)),
                    .knownNumber = LockOutLadder(numberSteps(kKnownCodesPerNumber, kDayMs)),
                    .address = LockOutLadder(steps(kCodesPerAddress, kHourMs)),
                    .inAll = LockOutLadder(steps(kCodesInAll, kHourMs), 1),
                    .cleanInAll = LockOutLadder(steps(kCleanCodesInAll, kHourMs), 1),
                    .knownInAll = LockOutLadder(steps(kKnownCodesInAll, kHourMs), 1)};
    Ladders m_tries{.number = LockOutLadder(numberSteps(kWrongTriesPerNumber, kDayMs)),
                    .cleanNumber = LockOutLadder(numberSteps(kCleanWrongTriesPerNumber, kDayMs)),
                    .knownNumber = LockOutLadder(numberSteps(kKnownWrongTriesPerNumber, kDayMs)),
                    .address = LockOutLadder(steps(kWrongTriesPerAddress, kDayMs)),
                    .inAll = LockOutLadder(steps(kWrongTriesInAll, kDayMs), 1),
                    .cleanInAll = LockOutLadder(steps(kCleanWrongTriesInAll, kDayMs), 1),
                    .knownInAll = LockOutLadder(steps(kKnownWrongTriesInAll, kDayMs), 1)};
    // The device keys granted, by number, oldest first.
    StalestFirstTable<QList<DeviceKey>> m_deviceKeys{kDeviceKeyNumbers};
};

} // namespace devserver
