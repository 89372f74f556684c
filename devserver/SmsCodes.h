#pragma once
// The SMS codes sent for phone login. They live in memory only: a code is
// short-lived, single-use and voided after a few wrong tries. Guessing is
// bounded per number as well: a new code comes at most once a minute and a
// few times a day, and wrong tries across all of a number's codes are
// capped, after which the number cannot sign in by SMS for a while. A code
// that signed in does not count against its number: only the number's
// owner can have used it.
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

    enum class Check { Accepted, Wrong, Missing, Expired, Locked, Blocked };
    enum class Issue { Sent, TooSoon, DailyLimit };

    // fixedCode: every code is this one (a development setting; the limits
    // hold all the same).
    explicit SmsCodes(std::optional<QString> fixedCode);

    Issue issue(const QString& mobile, qint64 nowMs, QString* code);
    Check consume(const QString& mobile, const QString& code, qint64 nowMs);
    std::optional<QString> last(const QString& mobile) const;
    // Development controls: as if a minute had passed for every number, and
    // as if a day had.
    void liftResendWait();
    void resetLimits();

private:
    struct Entry {
        QString code;
        qint64 issuedMs = 0;
        qint64 expiresMs = 0;
        int wrongTries = 0;
        bool used = false;
    };
    void dropExpired(qint64 nowMs);

    std::optional<QString> m_fixedCode;
    QHash<QString, Entry> m_entries;
    RateLimiter m_codesSent{kMaxCodesPerDay, kDayMs};
    RateLimiter m_wrongTries{kMaxWrongTriesPerDay, kDayMs};
};

} // namespace devserver
