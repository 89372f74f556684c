/*
 * Gives the mapper the JSON keys of an upcoming-live entry: the host under "userResp" and the room
 * under "roomResq".
 */
#include "BLBusiness/Models/BLAnthor.h"

std::span<const BLModelField<BLAnthor>> BLAnthor::keyTable()
{
    static const BLModelField<BLAnthor> table[] = {
        blField<&BLAnthor::m_user>("userResp"),
        blField<&BLAnthor::m_room>("roomResq"),
    };
    return table;
}
