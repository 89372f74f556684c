#include "BLUI/Profile/BLSettingTableViewModel.h"

#include "BLCore/BLLocalization.h"
#include "BLUI/Profile/BLSettingListRowNode.h"

namespace {

constexpr double kHeaderHeight = 0.001;
constexpr double kFooterHeight = 8;

BLTableSectionNodePtr sectionWith(const char* title, unsigned style, unsigned type)
{
    auto section = std::make_shared<BLTableSectionNode>();
    section->setHeaderHeight(kHeaderHeight);
    section->setFooterHeight(kFooterHeight);
    section->rowNodeArray().append(
        std::make_shared<BLSettingListRowNode>(BLLocalizedString(QString::fromUtf8(title)), style, type));
    return section;
}

} // namespace

BLSettingTableViewModel::BLSettingTableViewModel()
{
    m_data->append(sectionWith(kAboutTitle, BLSettingCellStyleArrow, BLSettingCellTypeAbout));
    m_data->append(sectionWith(kLogoutTitle, BLSettingCellStyleCenter, BLSettingCellTypeLogout));
}
