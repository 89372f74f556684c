/*
 * Maps the push payload's keys onto the notification's fields and sorts its jump type into the
 * live room range.
 */
#include "BLBusiness/Push/BLRemoteNotification.h"

std::span<const BLModelField<BLRemoteNotification>> BLRemoteNotification::keyTable()
{
    // A function-local static, so the mapper is given the same table on every call; each entry
    // ties one JSON key to one member.
    static const BLModelField<BLRemoteNotification> table[] = {
        blField<&BLRemoteNotification::m_jumpType>("type"),
        blField<&BLRemoteNotification::m_content>("content"),
        blField<&BLRemoteNotification::m_room>("roomInfo"),
    };
    return table;
}

bool BLRemoteNotification::isLiveRoomRelationship() const
{
    // The range is inclusive: 1, 2 and 3 match, while 0 (the default when the payload has no
    // usable type) and 4 do not.
    return m_jumpType >= FirstLiveRoomType && m_jumpType <= LastLiveRoomType;
}
