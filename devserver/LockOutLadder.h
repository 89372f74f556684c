#pragma once
// Locks a key (a phone number, a client address, everything at once) for a
// while once it has spent its allowance of events (wrong SMS codes, codes
// that did not sign in) in a sliding window. The first lock-out is short;
// each further one while the key is remembered lasts twice as long, up to a
// cap well under a day, so abuse that goes on pays more and more while an
// honest slip costs minutes. A key with no lock-out for a quiet stretch
// starts again from the first step. A key stays spent while its window
// holds the allowance: once a lock-out ends, the key's next event locks it
// again, for the next step. So in any stretch of one window a key has at
// most its allowance plus one event per lock-out that ended in it.
//
// Bounded like RateLimiter: a key holds at most `allowance` times, the
// number of keys is capped and the key whose latest event is the oldest is
// forgotten first (StalestFirstTable), every call takes the same time.
#include "devserver/StalestFirstTable.h"

#include <QList>
#include <QString>

#include <limits>

namespace devserver {

class LockOutLadder {
public:
    static constexpr int kDefaultMaxKeys = 100000;

    struct Steps {
        int allowance = 1;        // events in the window that lock the key
        qint64 windowMs = 0;
        qint64 firstLockMs = 0;
        qint64 longestLockMs = 0; // the doubling stops here
        qint64 quietMs = 0;       // this long without a lock-out, the next is the first again
    };

    explicit LockOutLadder(Steps steps, int maxKeys = kDefaultMaxKeys);

    // How much longer the key is locked; 0 when it is not.
    qint64 lockedForMs(const QString& key, qint64 nowMs) const;
    // True while the key's latest event lies within the window, whether or
    // not it counted towards a lock-out.
    bool hasEventWithin(const QString& key, qint64 nowMs) const;
    // Records an event; the one that spends the allowance locks the key.
    void record(const QString& key, qint64 nowMs);
    // Takes back the key's latest event (it turned out not to count). A
    // lock-out it started stands.
    void forgetLatest(const QString& key);
    // The events so far no longer count towards a lock-out, unless the key
    // is locked: a lock-out under way stands with what caused it. The step
    // reached stands either way.
    void forgive(const QString& key, qint64 nowMs);
    void clearAll();
    int keyCount() const { return m_keys.size(); }

private:
    struct Key {
        QList<qint64> times; // oldest first
        // Events before this time count towards no lock-out.
        qint64 countFromMs = std::numeric_limits<qint64>::min();
        qint64 lockedUntilMs = std::numeric_limits<qint64>::min();
        int lockOuts = 0; // since the last quiet stretch
    };
    int countedEvents(const Key& key, qint64 nowMs) const;
    void lock(Key& key, qint64 nowMs) const;

    Steps m_steps;
    StalestFirstTable<Key> m_keys;
};

} // namespace devserver
