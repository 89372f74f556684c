#pragma once
// The sections of the charge page's table: one section (header 33 high)
// with a row of 60 points per gold package, in list order.
#include "BLBusiness/Models/BLGoods.h"
#include "BLUI/Common/BLTableSectionNode.h"

#include <QList>

class BLChargeTableViewModel {
public:
    static constexpr double kSectionHeaderHeight = 33;
    static constexpr double kRowHeight = 60;
    static constexpr const char* kRowImageName = "icon_gold_recharge";
    static constexpr const char* kGoldUnit = "金币";

    static BLTableSectionArray setupTableData(const QList<BLGoods>& list);
};
