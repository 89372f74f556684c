#pragma once
// A gold balance that the service answered, taken into the balance a screen
// or the session store holds. Reads of the balance (the wallet's, and the
// counts of a profile) can answer late: one sent before a purchase was
// credited answers after the charge notice with the count from before the
// purchase. So a charge notice is newer than every read sent before it: the
// gold of a read answered after a later charge of its user is not taken
// (the other fields of a profile read still are), and a read sent after
// the charge is taken as it comes. The notice itself is always taken; when
// it carries no balance, the screen reads again. A charge's own answer is
// a read sent with its order: a notice whose charge was sent before another
// move of the balance goes out without its balance. Gold this client spent (a
// gift's order answered) is newer than the reads before it in the same way:
// a read sent before the order would give the spent gold back to spend. A
// gift order's answer is a read sent with its order too: its balance is
// taken only while no other move of the buyer's balance came since.
//
//     const BLBalanceAnswer::Moment sent = BLBalanceAnswer::readSent();   // as the read goes out
//     if (BLBalanceAnswer::isCurrent(sent, uid)) showGold(answered);       // a wallet read
//     m_user = BLBalanceAnswer::taken(m_user, answered, sent);             // a profile read
//
// Reads and charges are ordered by one sequence of this process: a read
// takes its moment as it is sent, a charge as the payment manager posts its
// notice (chargeCredited(), just before the notice, so that a read sent in
// answer to the notice is after it). Moments are never stored: the session
// store's record keeps what the screens took.
//
// Lifetime and threads: process-wide; safe from any thread. Reads go out
// from the main thread and the notice is posted there; an answer is judged
// on the main thread as it is taken, in order with the notices.
#include "BLBusiness/Models/BLUser.h"

#include <QtGlobal>

#include <optional>

class BLBalanceAnswer {
public:
    // A point in the order of reads and charges; a later one is greater.
    using Moment = quint64;

    // The moment of a read of the balance being sent.
    static Moment readSent();
    // A charge of that user was credited: every read sent before now is
    // older than the balance the charge brings.
    static void chargeCredited(qint64 uid);
    // That user's gold was spent by this client (an order answered): every
    // read sent before now is older than the balance the screen now shows.
    static void goldSpent(qint64 uid);

    // Whether the gold of a read of that user, sent at that moment, may be
    // taken: no charge of the user was credited, nor gold of it spent, since
    // it was sent.
    static bool isCurrent(Moment sent, qint64 uid);

    // A profile read sent at that moment, taken into the user held: the
    // answered user, with the gold held when the read is older than a
    // charge of that same user and a gold count is held.
    static BLUser taken(const std::optional<BLUser>& held, BLUser answered, Moment sent);
};
