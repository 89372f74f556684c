/*
 * Maps an invite code's fields to their JSON keys; the two uids and both times are read as
 * numbers.
 */
#include "BLBusiness/Models/BLInviteCode.h"

std::span<const BLModelField<BLInviteCode>> BLInviteCode::keyTable()
{
    static const BLModelField<BLInviteCode> table[] = {
        blField<&BLInviteCode::m_inviteCode>("inviteCode"),
        blField<&BLInviteCode::m_ownerUid>("ownerUid"),
        blField<&BLInviteCode::m_inviteUid>("inviteUid"),
        blField<&BLInviteCode::m_createTime>("createTime"),
        blField<&BLInviteCode::m_updateTime>("updateTime"),
    };
    return table;
}
