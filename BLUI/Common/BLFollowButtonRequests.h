#pragma once
// The one rule of every follow control (another user's page, the follow
// and fan lists, the resident hosts, the room screens): a user's follow or
// unfollow starts only while no change of that user is on its way, so the
// state a control shows after an answer is the one the service took last,
// never an older answer overtaking a newer request; and a control that
// waits for an answer takes no tap and shows it (the platform's disabled
// look), until the answer comes, whatever it says:
//
//     m_followRequests.attach(button, uid);     // enabled exactly while it may be tapped
//     const auto answer = m_followRequests.start(uid, [this](const BLAnswer<>& answer) { ... });
//     if (!answer)
//         return;                               // one is on its way: the tap does nothing
//     m_friendService->followUser(uid, *answer);
//
// A control waits while a change of its user is on its way, and, on a
// page that asks for the user's follow state first, until that state is
// known (setStateKnown). The answer handed to the request ends the change,
// runs the caller's answer, makes the user's attached controls take taps
// again, then tells the owner's hook (`setChanged`). A change started must
// be sent. The record of the changes on their way is shared with the
// answers, so an answer kept past its screen (`keepAlive`) still ends its
// change; the controls and the hook go with this object. One object per
// screen; main thread only.
#include "BLBusiness/API/BLAnswer.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Control;
}

class BLFollowButtonRequests {
public:
    using Answer = std::function<void(const BLAnswer<>& answer)>;
    // Told when a change of the user starts and when it ends.
    using Changed = std::function<void(qint64 uid)>;

    BLFollowButtonRequests();
    ~BLFollowButtonRequests();
    BLFollowButtonRequests(const BLFollowButtonRequests&) = delete;
    BLFollowButtonRequests& operator=(const BLFollowButtonRequests&) = delete;

    void setChanged(Changed changed);

    // The control of the user, from now on enabled exactly while it may be
    // tapped. A control attached again (a reused row) follows its new user
    // only; a control that goes is forgotten.
    void attach(platform::Control* control, qint64 uid);

    // Until told so, a user's follow state counts as known. A page that
    // must ask for it first marks it unknown before the question and known
    // with the answer.
    void setStateKnown(qint64 uid, bool known);

    bool isSending(qint64 uid) const;
    // A change on its way, or the state not known yet.
    bool isWaiting(qint64 uid) const;

    // Starts a change of the user: the answer to hand the follow or
    // unfollow request, or none while a change of that user is on its way.
    std::optional<Answer> start(qint64 uid, Answer answer);

private:
    struct Record {
        QSet<qint64> sending;
        QSet<qint64> unknown;
        QHash<platform::Control*, std::pair<QPointer<platform::Control>, qint64>> controls;
        Changed changed;

        bool isWaiting(qint64 uid) const { return sending.contains(uid) || unknown.contains(uid); }
        void showWaiting(qint64 uid);
    };
    std::shared_ptr<Record> m_record;
};
