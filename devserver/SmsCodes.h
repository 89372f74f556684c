#pragma once
// The SMS codes sent for phone login. They live in memory only: a code is
// short-lived, single-use and voided after a few wrong tries. Guessing is
// bounded three ways, so that guesses spread over many numbers are refused
// as surely as guesses on one:
//
// - per number: a new code at most once a minute and a few times a day;
//   wrong tries across all of a number's codes are capped, after which the
//   number cannot sign in by SMS for a while;
// - per client address: codes that did not sign in (an hour's share), and
//   wrong tries (a day's), over all the numbers it asks for;
// - in all: the same over every number and address. A code is 4 digits, so
//   a takeover expects some 10,000 guesses, a hundred days of the wrong
//   tries allowed in all.
//
// A spray can spend the limits of a number, of an address or in all, but
// they never hold back a number at an address it has signed in from before
// (within kKnownAddressMs): there the owner has proved to hold the phone,
// and a guesser elsewhere cannot reach it. Such a number and address have
// limits of their own, as many codes and wrong tries a day as a number
// alone. A code can be tried only from the address it was sent to, so no
// guesser voids the owner's code. Numbers that never signed in, and known
// numbers at new addresses, stay under the shared limits: guessing keeps
// its odds, and locking somebody out needs that person's own address.
//
// A code that signed in counts against none of them: only the number's
// owner can have used it. Every table is bounded and makes room by
// forgetting its oldest entries (RateLimiter); none refuses new numbers for
// being full.
#include "devserver/RateLimiter.h"

#include <QHash>
#include <QString>
#include <optional>

namespace devserver {

class SmsCodes {
public:
    static constexpr qint64 kLifetimeMs = 10 * 60 * 1000;
    static constexpr int kMaxWrongTries = 5;
    static constexpr qint64 kResendIntervalMs = 60 * 1000;
    static constexpr qint64 kDayMs = 24LL * 3600 * 1000;
    static constexpr int kMaxCodesPerDay = 10;
    static constexpr int kMaxWrongTriesPerDay = 20;
    static constexpr qint64 kHourMs = 3600 * 1000;
    static constexpr int kMaxCodesPerAddressPerHour = 20;
    static constexpr int kMaxWrongTriesPerAddressPerDay = 30;
    static constexpr int kMaxCodesPerHourInAll = 100;
    static constexpr int kMaxWrongTriesPerDayInAll = 100;
    // How long an address a number signed in from stays known for it (as
    // long as a session lasts).
    static constexpr qint64 kKnownAddressMs = 30 * kDayMs;

    // Blocked: the number's wrong tries; AddressBlocked: the address's;
    // Busy: the wrong tries in all. None of the three signs in, the right
    // code included.
    enum class Check { Accepted, Wrong, Missing, Expired, Locked, Blocked, AddressBlocked, Busy };
    // DailyLimit: the number's; AddressLimit: the address's; Busy: the
    // codes in all.
    enum class Issue { Sent, TooSoon, DailyLimit, AddressLimit, Busy };

    // fixedCode: every code is this one (a development setting; the limits
    // hold all the same).
    explicit SmsCodes(std::optional<QString> fixedCode);

    // address: the client's address, as the limits per address count it.
    Issue issue(const QString& mobile, const QString& address, qint64 nowMs, QString* code);
    Check consume(const QString& mobile, const QString& address, const QString& code, qint64 nowMs);
    std::optional<QString> last(const QString& mobile) const;
    // Development controls: as if a minute had passed for every number, and
    // as if a day had.
    void liftResendWait();
    void resetLimits();

private:
    struct Entry {
        QString code;
        QString address; // that asked for it
        qint64 issuedMs = 0;
        qint64 expiresMs = 0;
        int wrongTries = 0;
        bool used = false;
        // Sent to an address the number signed in from: counted only
        // against the limits of the number at that address.
        bool known = false;
    };
    static QString pairKey(const QString& mobile, const QString& address);
    bool isKnown(const QString& pair, qint64 nowMs);
    std::optional<Issue> issueRefusal(const QString& mobile, const QString& address, qint64 nowMs);
    std::optional<Check> refusal(const QString& mobile, const QString& address, qint64 nowMs);
    void recordWrongTry(const QString& mobile, const QString& address, bool known, qint64 nowMs);
    void dropExpired(qint64 nowMs);

    std::optional<QString> m_fixedCode;
    // By number and address (pairKey).
    QHash<QString, Entry> m_entries;
    // Codes are held up to this many numbers before expired ones are swept
    // out; it doubles while the live ones fill it.
    qsizetype m_sweepAbove;
    RateLimiter m_codesSent{kMaxCodesPerDay, kDayMs};
    RateLimiter m_wrongTries{kMaxWrongTriesPerDay, kDayMs};
    RateLimiter m_codesSentByAddress{kMaxCodesPerAddressPerHour, kHourMs};
    RateLimiter m_wrongTriesByAddress{kMaxWrongTriesPerAddressPerDay, kDayMs};
    // One key: every number and address together.
    RateLimiter m_codesSentInAll{kMaxCodesPerHourInAll, kHourMs, 1};
    RateLimiter m_wrongTriesInAll{kMaxWrongTriesPerDayInAll, kDayMs, 1};
    // A number at an address it signed in from: known, and its own limits.
    RateLimiter m_knownAddresses{1, kKnownAddressMs};
    RateLimiter m_codesSentByPair{kMaxCodesPerDay, kDayMs};
    RateLimiter m_wrongTriesByPair{kMaxWrongTriesPerDay, kDayMs};
};

} // namespace devserver
