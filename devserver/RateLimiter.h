#pragma once
// Counts events per key (a phone number, a client address, a user id) over
// a sliding window and says when a key has had its share. Memory stays
// bounded and every call takes the same time however full the table is: a
// key holds at most `maxEvents` times, and the number of keys is capped
// (StalestFirstTable: a new key in a full table makes room by forgetting
// the key whose latest event is the oldest). Filling the table therefore
// never locks anybody out; it only lets the forgotten keys start afresh,
// which the caller's wider limits (per address, in all) bound.
#include "devserver/StalestFirstTable.h"

#include <QList>
#include <QString>

namespace devserver {

class RateLimiter {
public:
    static constexpr int kDefaultMaxKeys = 100000;

    RateLimiter(int maxEvents, qint64 windowMs, int maxKeys = kDefaultMaxKeys);

    // True while the key has had fewer than maxEvents in the window.
    bool allows(const QString& key, qint64 nowMs);
    void record(const QString& key, qint64 nowMs);
    // Takes back the key's latest event (it turned out not to count).
    void forgetLatest(const QString& key);
    void clear(const QString& key);
    void clearAll();
    int keyCount() const { return m_keys.size(); }

private:
    void dropOld(QList<qint64>& times, qint64 nowMs) const;

    int m_maxEvents;
    qint64 m_windowMs;
    // Each key's event times, oldest first.
    StalestFirstTable<QList<qint64>> m_keys;
};

} // namespace devserver
