/*
 * Maps the feed header's counts, and its "advInfoList" banners, into the carousel model; the
 * banners stay absent unless the key holds an array.
 */
#include "BLBusiness/Models/BLCarousel.h"

std::span<const BLModelField<BLCarousel>> BLCarousel::keyTable()
{
    static const BLModelField<BLCarousel> table[] = {
        blField<&BLCarousel::m_liveHostCount>("liveHostCount"),
        blField<&BLCarousel::m_previewLiveCount>("previewLiveCount"),
        blField<&BLCarousel::m_adArray>("advInfoList"),
    };
    return table;
}
