/*
 * Declares a user's counts as plain integers, all 0 by default, with their JSON keys listed in
 * keyTable().
 */
#pragma once
// A user's counts.
#include <span>

#include "BLBusiness/Models/BLModelMapper.h"

class BLStatisticInfo {
public:
    BL_MODEL_PROPERTY(qint64, diamond, diamond, setDiamond)
    BL_MODEL_PROPERTY(qint64, gold, gold, setGold)
    BL_MODEL_PROPERTY(qint64, room, room, setRoom)
    BL_MODEL_PROPERTY(qint64, follow, follow, setFollow)
    BL_MODEL_PROPERTY(qint64, fans, fans, setFans)

    static std::span<const BLModelField<BLStatisticInfo>> keyTable();

    // Memberwise: equal only when all five counts match.
    bool operator==(const BLStatisticInfo&) const = default;

private:
    qint64 m_diamond = 0;
    qint64 m_gold = 0;
    qint64 m_room = 0;
    qint64 m_follow = 0;
    qint64 m_fans = 0;
};
