#include "BLUI/Common/BLFollowButtonRequests.h"

BLFollowButtonRequests::BLFollowButtonRequests()
    : m_record(std::make_shared<Record>())
{
}

// An answer kept past the screen still ends its change, but tells nobody.
BLFollowButtonRequests::~BLFollowButtonRequests()
{
    m_record->changed = nullptr;
}

void BLFollowButtonRequests::setChanged(Changed changed)
{
    m_record->changed = std::move(changed);
}

bool BLFollowButtonRequests::isSending(qint64 uid) const
{
    return m_record->sending.contains(uid);
}

std::optional<BLFollowButtonRequests::Answer> BLFollowButtonRequests::start(qint64 uid, Answer answer)
{
    if (m_record->sending.contains(uid))
        return std::nullopt;
    m_record->sending.insert(uid);
    if (m_record->changed)
        m_record->changed(uid);
    return [record = m_record, uid, answer = std::move(answer)](const BLAnswer<>& result) {
        record->sending.remove(uid);
        if (answer)
            answer(result);
        if (record->changed)
            record->changed(uid);
    };
}
