#pragma once
// The feed header: the banners and the counts of resident hosts and
// upcoming lives.
#include <QJsonObject>
#include <QList>

#include <optional>
#include <span>

#include "BLBusiness/Models/BLAd.h"
#include "BLBusiness/Models/BLModelMapper.h"

class BLCarousel : public BLModelForms<BLCarousel> {
public:
    BL_MODEL_PROPERTY(qint64, liveHostCount, liveHostCount, setLiveHostCount)
    BL_MODEL_PROPERTY(qint64, previewLiveCount, previewLiveCount, setPreviewLiveCount)
    BL_MODEL_PROPERTY(std::optional<QList<BLAd>>, adArray, adArray, setAdArray)

    static std::span<const BLModelField<BLCarousel>> keyTable();

private:
    qint64 m_liveHostCount = 0;
    qint64 m_previewLiveCount = 0;
    std::optional<QList<BLAd>> m_adArray;
};
