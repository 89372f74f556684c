#pragma once
// API sessions: a random token handed out once in the "x-auth-token" answer
// header; only its SHA-256 digest is stored.
#include <QByteArray>

namespace devserver {

class Database;

class Sessions {
public:
    static constexpr qint64 kLifetimeMs = 30LL * 24 * 3600 * 1000;

    explicit Sessions(Database& db);

    QByteArray issue(qint64 uid);

    // The user of a live session, or 0 for a missing, unknown or expired token.
    qint64 userFor(const QByteArray& token);

    void revoke(const QByteArray& token);
    // Makes the session expire now (a development control).
    bool expire(const QByteArray& token);

    static QByteArray randomToken();
    static QByteArray digest(const QByteArray& token);

private:
    Database& m_db;
};

} // namespace devserver
