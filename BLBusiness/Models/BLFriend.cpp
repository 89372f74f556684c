/*
 * Maps a list member's nested "user" record and its "follow" mark.
 */
#include "BLBusiness/Models/BLFriend.h"

std::span<const BLModelField<BLFriend>> BLFriend::keyTable()
{
    static const BLModelField<BLFriend> table[] = {
        blField<&BLFriend::m_user>("user"),
        blField<&BLFriend::m_follow>("follow"),
    };
    return table;
}
