/*
 * Issues, looks up, revokes and expires API session tokens in the sessions table, keyed by the hex
 * SHA-256 digest of each token. userFor keeps a memo of uid and expiry by digest, dropped whenever
 * the database's generation differs from the one it was filled under or it reaches kMaxKnown
 * entries.
 */
#include "devserver/Sessions.h"

#include "devserver/Clock.h"
#include "devserver/Database.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace devserver {

namespace {
// randomToken makes 43-character tokens; anything empty or over this length is refused without
// hashing or reading the table.
constexpr qsizetype kMaxTokenBytes = 256;
}

Sessions::Sessions(Database& db) : m_db(db) {}

QByteArray Sessions::randomToken()
{
    // 8 words of 4 bytes give 32 random bytes, which base64url without padding turns into 43
    // characters.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray Sessions::digest(const QByteArray& token)
{
    return QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex();
}

QByteArray Sessions::issue(qint64 uid)
{
    const QByteArray token = randomToken();
    const qint64 now = nowMs();
    // The session lasts kLifetimeMs from now, that is 30 days.
    m_db.exec("INSERT INTO sessions(token_hash, uid, created_ms, expires_ms) VALUES(?, ?, ?, ?)",
              {QString::fromLatin1(digest(token)), uid, now, now + kLifetimeMs});
    return token;
}

qint64 Sessions::userFor(const QByteArray& token)
{
    if (token.isEmpty() || token.size() > kMaxTokenBytes)
        return 0;
    const qint64 now = nowMs();
    const QByteArray tokenHash = digest(token);
    if (m_knownGeneration != m_db.generation() || m_known.size() >= kMaxKnown) {
        m_known.clear();
        m_knownGeneration = m_db.generation();
    }
    // The memo's expiry is still checked, so a remembered session stops working at its expiry
    // without a new read.
    if (const auto known = m_known.constFind(tokenHash); known != m_known.cend() && known->expiresMs > now)
        return known->uid;
    // The comparison is strict, so a row that expire() set to the current time is already refused.
    const auto row = m_db.row("SELECT uid, expires_ms FROM sessions WHERE token_hash = ? AND expires_ms > ?",
                              {QString::fromLatin1(tokenHash), now});
    if (!row)
        return 0;
    const Known found{row->value("uid").toLongLong(), row->value("expires_ms").toLongLong()};
    m_known.insert(tokenHash, found);
    return found.uid;
}

void Sessions::revoke(const QByteArray& token)
{
    if (token.isEmpty() || token.size() > kMaxTokenBytes)
        return;
    m_db.exec("DELETE FROM sessions WHERE token_hash = ?", {QString::fromLatin1(digest(token))});
}

bool Sessions::expire(const QByteArray& token)
{
    if (token.isEmpty() || token.size() > kMaxTokenBytes)
        return false;
    // True only when a row with this token's digest existed.
    return m_db.exec("UPDATE sessions SET expires_ms = ? WHERE token_hash = ?",
                     {nowMs(), QString::fromLatin1(digest(token))})
               .rowsAffected
        > 0;
}

} // namespace devserver
