#pragma once
// The one rule of every follow control (another user's page, the follow
// and fan lists, the resident hosts, the room screens): a user's follow or
// unfollow starts only while no change of that user is on its way, so the
// state a control shows after an answer is the one the service took last,
// never an older answer overtaking a newer request; and a control takes no
// tap while its user's change is on its way:
//
//     const auto answer = m_followRequests.start(uid, [this](const BLAnswer<>& answer) { ... });
//     if (!answer)
//         return;                               // one is on its way: the tap does nothing
//     m_friendService->followUser(uid, *answer);
//     button->setEnabled(!m_followRequests.isSending(uid));
//
// The answer handed to the request ends the change, runs the caller's
// answer, then tells the owner's hook (`setChanged`), for the controls of
// that user to take taps again. A change started must be sent. The record
// of the changes on their way is shared with the answers, so an answer
// kept past its screen (`keepAlive`) still ends its change; the hook goes
// with this object. One object per screen; main thread only.
#include "BLBusiness/API/BLAnswer.h"

#include <QSet>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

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

    bool isSending(qint64 uid) const;

    // Starts a change of the user: the answer to hand the follow or
    // unfollow request, or none while a change of that user is on its way.
    std::optional<Answer> start(qint64 uid, Answer answer);

private:
    struct Record {
        QSet<qint64> sending;
        Changed changed;
    };
    std::shared_ptr<Record> m_record;
};
