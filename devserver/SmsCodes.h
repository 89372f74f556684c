#pragma once
// The SMS codes sent for phone login. They live in memory only: a code is
// short-lived, single-use and voided after a few wrong tries.
#include <QHash>
#include <QString>
#include <optional>

namespace devserver {

class SmsCodes {
public:
    static constexpr qint64 kLifetimeMs = 10 * 60 * 1000;
    static constexpr int kMaxWrongTries = 5;

    enum class Check { Accepted, Wrong, Missing, Expired, Locked };

    // fixedCode: every code is this one (a development setting).
    explicit SmsCodes(std::optional<QString> fixedCode);

    QString issue(const QString& mobile, qint64 nowMs);
    Check consume(const QString& mobile, const QString& code, qint64 nowMs);
    std::optional<QString> last(const QString& mobile) const;

private:
    struct Entry {
        QString code;
        qint64 expiresMs = 0;
        int wrongTries = 0;
        bool used = false;
    };
    std::optional<QString> m_fixedCode;
    QHash<QString, Entry> m_entries;
};

} // namespace devserver
