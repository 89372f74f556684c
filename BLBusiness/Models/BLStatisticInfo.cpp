/*
 * Ties each count to its JSON key; the names differ, e.g. follow reads "concernNumber" and fans
 * "followerNumber".
 */
#include "BLBusiness/Models/BLStatisticInfo.h"

std::span<const BLModelField<BLStatisticInfo>> BLStatisticInfo::keyTable()
{
    static const BLModelField<BLStatisticInfo> table[] = {
        blField<&BLStatisticInfo::m_diamond>("diamondNumber"),
        blField<&BLStatisticInfo::m_gold>("gold"),
        blField<&BLStatisticInfo::m_room>("roomNumber"),
        blField<&BLStatisticInfo::m_follow>("concernNumber"),
        blField<&BLStatisticInfo::m_fans>("followerNumber"),
    };
    return table;
}
