#pragma once
// API sessions: a random token handed out once in the "x-auth-token" answer
// header; only its SHA-256 digest is stored. Sessions found are remembered
// (by digest) while the database is unchanged, so that a client's every
// request does not read the same row again.
#include <QByteArray>
#include <QHash>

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
    struct Known {
        qint64 uid = 0;
        qint64 expiresMs = 0;
    };
    // At most this many sessions are remembered; a full table starts afresh.
    static constexpr qsizetype kMaxKnown = 1024;

    Database& m_db;
    // Sessions read under m_knownGeneration of the database, by digest.
    QHash<QByteArray, Known> m_known;
    quint64 m_knownGeneration = 0;
};

} // namespace devserver
