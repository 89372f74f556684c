/*
 * Maps the end-of-live figures from the answer's own names. The host comes from "uid", the buyers
 * from "payNumber" and the viewers from "watchNumber". Coins come from "golds", the duration text
 * from "costTime" and the praises from "likeCount".
 */
#include "BLBusiness/Models/BLLiveEnd.h"

#include "BLBusiness/Session/BLUserInfo.h"

std::span<const BLModelField<BLLiveEnd>> BLLiveEnd::keyTable()
{
    static const BLModelField<BLLiveEnd> table[] = {
        blField<&BLLiveEnd::m_roomID>("roomId"),
        blField<&BLLiveEnd::m_anthorUID>("uid"),
        blField<&BLLiveEnd::m_boughtUserCount>("payNumber"),
        blField<&BLLiveEnd::m_diamonds>("diamonds"),
        blField<&BLLiveEnd::m_joinedUserCount>("watchNumber"),
        blField<&BLLiveEnd::m_icons>("golds"),
        blField<&BLLiveEnd::m_liveTimeString>("costTime"),
        blField<&BLLiveEnd::m_praiseCount>("likeCount"),
    };
    return table;
}

bool BLLiveEnd::isAnthor() const
{
    // Compares the answer's host uid with the session's uid.
    return m_anthorUID == BLUserInfo::uid();
}
