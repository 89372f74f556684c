#pragma once
// The settings list as data: the about row and the sign-out row, each in
// a section of its own.
#include "BLUI/Common/BLTableSectionNode.h"

class BLSettingTableViewModel {
public:
    static constexpr const char* kAboutTitle = "关于声屿Live";
    static constexpr const char* kLogoutTitle = "退出登录";

    BLSettingTableViewModel();

    const BLTableData& data() const { return m_data; }

private:
    BLTableData m_data = BLMakeTableData();
};
