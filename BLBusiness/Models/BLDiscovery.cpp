#include "BLBusiness/Models/BLDiscovery.h"

std::span<const BLModelField<BLDiscovery>> BLDiscovery::keyTable()
{
    static const BLModelField<BLDiscovery> table[] = {
        blField<&BLDiscovery::m_paid>("paid"),
        blField<&BLDiscovery::m_user>("userResp"),
        blField<&BLDiscovery::m_room>("roomResq"),
    };
    return table;
}

bool BLDiscovery::isEqual(const BLDiscovery& other) const
{
    const qint64 mine = m_room ? m_room->roomID() : 0;
    const qint64 theirs = other.m_room ? other.m_room->roomID() : 0;
    return mine == theirs;
}
