/*
 * Builds the settings data: two sections, each with one localized row and the same header and
 * footer heights. The about row uses the arrow style and the sign-out row is centred.
 */
#include "BLUI/Profile/BLSettingTableViewModel.h"

#include "BLCore/BLLocalization.h"
#include "BLUI/Profile/BLSettingListRowNode.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    // The header height is kept just above zero; the 8-point footers space the sections.
    double headerHeight = 0.001;
    double footerHeight = 8;
} kSettingModelStyle;

BLTableSectionNodePtr sectionWith(const char* title, unsigned style, unsigned type)
{
    auto section = std::make_shared<BLTableSectionNode>();
    section->setHeaderHeight(kSettingModelStyle.headerHeight);
    section->setFooterHeight(kSettingModelStyle.footerHeight);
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
