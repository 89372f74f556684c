/*
 * Turns the service's invite codes into table data for the invite-code page. resetTableData makes
 * one section and, through rowFor, one fixed-height row per code that has text; rowFor picks the
 * button's title, colours and whether it is enabled from whether the code has been used.
 */
#include "BLUI/Publish/BLInviteCodeViewModel.h"

#include "BLCore/BLLocalization.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Publish/BLInviteCodeRowNode.h"

namespace {

// The look: the send button's pressed red, the brand red at this alpha.
constexpr struct {
    double sendPressedAlpha = 0.2;
} kInviteCodeModelStyle;

std::shared_ptr<BLInviteCodeRowNode> rowFor(const BLInviteCode& code)
{
    auto row = std::make_shared<BLInviteCodeRowNode>();
    row->setHeight(BLInviteCodeViewModel::kRowHeight);
    row->inviteCode = code.inviteCode();
    // A non-zero inviteUid marks the code as used: grey, disabled, with the used title; zero gives
    // the enabled brand-red send button.
    if (code.inviteUid() != 0) {
        row->buttonColor = BLColors::kTextSecondary;
        row->buttonHightColor = BLColors::kPressedBackground;
        row->textHightColor = BLColors::kTextSecondary;
        row->buttonTitle = BLLocalizedString(BLInviteCodeViewModel::kUsedTitle);
        row->buttonEnable = false;
    } else {
        row->buttonColor = BLColors::kTheme;
        row->buttonHightColor = BLColors::withAlpha(BLColors::kTheme, kInviteCodeModelStyle.sendPressedAlpha);
        row->textHightColor = BLColors::kThemePressed;
        row->buttonTitle = BLLocalizedString(BLInviteCodeViewModel::kSendTitle);
        row->buttonEnable = true;
    }
    return row;
}

} // namespace

void BLInviteCodeViewModel::resetTableData(const QList<BLInviteCode>& codes,
                                           const std::function<void(const BLTableData&)>& callback) const
{
    if (!callback)
        return;
    auto section = std::make_shared<BLTableSectionNode>();
    for (const BLInviteCode& code : codes) {
        if (!code.inviteCode().isEmpty())
            section->rowNodeArray().append(rowFor(code));
    }
    const bool hasRows = !section->rowNodeArray().isEmpty();
    section->setHeaderTitle(BLLocalizedString(kHeaderTitle));
    // The title is always set, but the header only takes room when there are rows: e.g. three
    // codes, one without text, give two rows and a 33-point header; no rows give height 0.
    section->setHeaderHeight(hasRows ? kHeaderHeight : 0);
    callback(BLMakeTableData({section}));
}
