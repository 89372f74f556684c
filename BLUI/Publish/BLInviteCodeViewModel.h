#pragma once
// Builds the own invite-code list: one section, one row per code in the
// answer's order, "发送" for a code nobody has used yet and an inert
// "已使用" for a used one, under a hint header while there are rows. A
// code without text is left out: there is nothing to send.
#include "BLBusiness/Models/BLInviteCode.h"
#include "BLUI/Common/BLTableSectionNode.h"

#include <QList>

#include <functional>

class BLInviteCodeViewModel {
public:
    static constexpr double kRowHeight = 58;
    static constexpr double kHeaderHeight = 33;
    static constexpr const char* kHeaderTitle = "把邀请码发送给你的朋友，Ta就可以成为播主了";
    static constexpr const char* kSendTitle = "发送";
    static constexpr const char* kUsedTitle = "已使用";

    // Calls back at once with the one-section table; nothing without a
    // callback.
    void resetTableData(const QList<BLInviteCode>& codes, const std::function<void(const BLTableData&)>& callback) const;
};
