#pragma once
// Counts events per key (a phone number, a user id) over a sliding window
// and says when a key has had its share. Memory stays bounded: a key holds
// at most `maxEvents` times, and the number of keys is capped; when the
// table is full, keys whose events have all left the window make room, and
// while none has, new keys are refused.
#include <QHash>
#include <QList>
#include <QString>

namespace devserver {

class RateLimiter {
public:
    static constexpr int kDefaultMaxKeys = 100000;

    RateLimiter(int maxEvents, qint64 windowMs, int maxKeys = kDefaultMaxKeys);

    // True while the key has had fewer than maxEvents in the window (and
    // the table has room for it).
    bool allows(const QString& key, qint64 nowMs);
    void record(const QString& key, qint64 nowMs);
    // Takes back the key's latest event (it turned out not to count).
    void forgetLatest(const QString& key);
    void clear(const QString& key);
    void clearAll();

private:
    void dropOld(QList<qint64>& times, qint64 nowMs) const;
    bool makeRoom(qint64 nowMs);

    int m_maxEvents;
    qint64 m_windowMs;
    int m_maxKeys;
    QHash<QString, QList<qint64>> m_events;
};

} // namespace devserver
