/*
 * Keeps the per-user sending and unknown sets, the attached controls and the hook in one Record,
 * which the answers returned by start share through the shared_ptr. Each change to either set is
 * followed by showWaiting, which enables or disables every live control of that user.
 */
#include "BLUI/Common/BLFollowButtonRequests.h"

#include "platform/ui/Control.h"

#include <utility>

BLFollowButtonRequests::BLFollowButtonRequests()
    : m_record(std::make_shared<Record>())
{
}

// An answer kept past the screen still ends its change, but tells nobody
// and touches no control.
BLFollowButtonRequests::~BLFollowButtonRequests()
{
    // Answers may hold the record after this object goes, so the hook and controls are dropped
    // here.
    m_record->changed = nullptr;
    m_record->controls.clear();
}

void BLFollowButtonRequests::setChanged(Changed changed)
{
    m_record->changed = std::move(changed);
}

void BLFollowButtonRequests::attach(platform::Control* control, qint64 uid)
{
    if (!control)
        return;
    // Drops entries whose control is gone. Keyed by the raw pointer, a reattached control replaces
    // its old user.
    m_record->controls.removeIf([](const auto& entry) { return entry.value().first.isNull(); });
    m_record->controls.insert(control, {QPointer<platform::Control>(control), uid});
    control->setEnabled(!isWaiting(uid));
}

void BLFollowButtonRequests::setStateKnown(qint64 uid, bool known)
{
    if (known)
        m_record->unknown.remove(uid);
    else
        m_record->unknown.insert(uid);
    m_record->showWaiting(uid);
}

bool BLFollowButtonRequests::isSending(qint64 uid) const
{
    return m_record->sending.contains(uid);
}

bool BLFollowButtonRequests::isWaiting(qint64 uid) const
{
    return m_record->isWaiting(uid);
}

std::optional<BLFollowButtonRequests::Answer> BLFollowButtonRequests::start(qint64 uid, Answer answer)
{
    // A second start for the same user while one is pending returns nothing and does not call the
    // hook.
    if (m_record->sending.contains(uid))
        return std::nullopt;
    m_record->sending.insert(uid);
    m_record->showWaiting(uid);
    if (m_record->changed)
        m_record->changed(uid);
    return [record = m_record, uid, answer = std::move(answer)](const BLAnswer<>& result) {
        // The user leaves sending before the controls are updated, so they take taps again unless
        // the state is unknown. The caller's answer runs next, and the hook last.
        record->sending.remove(uid);
        record->showWaiting(uid);
        if (answer)
            answer(result);
        if (record->changed)
            record->changed(uid);
    };
}

void BLFollowButtonRequests::Record::showWaiting(qint64 uid)
{
    const bool waiting = isWaiting(uid);
    for (const auto& [control, user] : std::as_const(controls)) {
        // Controls destroyed since attach hold a null pointer and are skipped.
        if (control && user == uid)
            control->setEnabled(!waiting);
    }
}
