/*
 * Lays out and fills one row of the invite-code list. initializeOnCellLoaded puts the code label
 * at the left and a fixed-size state button at the right, both centred vertically. setupCell then
 * fills them from a row node: the code text, the button's title, its per-state title colours and
 * pill images, and whether it is enabled. setupCell does nothing until initializeOnCellLoaded has
 * created both views.
 */
#include "BLUI/Publish/BLInviteCodeTableViewCell.h"

#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Publish/BLBorderedImage.h"
#include "BLUI/Publish/BLInviteCodeRowNode.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double inset = 12;
    double codeFontSize = 16;
    double buttonFontSize = 14;
    double buttonWidth = 70;
    double buttonHeight = 26;
    double borderWidth = 0.5;
} kInviteCodeCellStyle;

// Builds a 70 × 26 pill with a corner radius of half the height (13), which gives fully rounded
// ends, and a 0.5-point border.
platform::Image pill(const QColor& fill, const QColor& border)
{
    return BLBorderedImage::image(fill, border, QSizeF(kInviteCodeCellStyle.buttonWidth,
                                                       kInviteCodeCellStyle.buttonHeight), kInviteCodeCellStyle.buttonHeight / 2, kInviteCodeCellStyle.borderWidth);
}

} // namespace

void BLInviteCodeTableViewCell::initializeOnCellLoaded()
{
    BLBaseTableViewCell::initializeOnCellLoaded();
    contentView()->setBackgroundColor(Qt::white);

    m_inviteCodeLabel = BLLabel::labelWithFontSize(kInviteCodeCellStyle.codeFontSize, BLColors::kText);
    m_inviteCodeLabel->setObjectName(QStringLiteral("inviteCodeLabel"));
    platform::addSubview(contentView(), m_inviteCodeLabel);
    platform::Constraints::make(m_inviteCodeLabel).left(kInviteCodeCellStyle.inset).centerY(0);

    m_stateButton = new platform::Button;
    m_stateButton->setObjectName(QStringLiteral("stateButton"));
    m_stateButton->setTitleFont(BLFont::fontOfSize(kInviteCodeCellStyle.buttonFontSize));
    platform::addSubview(contentView(), m_stateButton);
    platform::Constraints::make(m_stateButton)
        .right(-kInviteCodeCellStyle.inset)
        .centerY(0)
        .size(kInviteCodeCellStyle.buttonWidth, kInviteCodeCellStyle.buttonHeight);
}

void BLInviteCodeTableViewCell::setupCell(const BLInviteCodeRowNode& node)
{
    // Returns early if the views were never created or have since been destroyed.
    if (!m_inviteCodeLabel || !m_stateButton)
        return;
    m_inviteCodeLabel->setText(node.inviteCode);
    // The normal and disabled states share buttonColor for the title, and only the highlighted
    // state uses textHightColor.
    m_stateButton->setTitleColor(node.buttonColor, platform::Button::Normal);
    m_stateButton->setTitleColor(node.textHightColor, platform::Button::Highlighted);
    m_stateButton->setTitleColor(node.buttonColor, platform::Button::Disabled);
    // The normal and disabled states are outlined and transparent inside, and only the highlighted
    // state is filled with buttonHightColor.
    m_stateButton->setBackgroundImage(pill(Qt::transparent, node.buttonColor), platform::Button::Normal);
    m_stateButton->setBackgroundImage(pill(node.buttonHightColor, node.buttonColor), platform::Button::Highlighted);
    m_stateButton->setBackgroundImage(pill(Qt::transparent, node.buttonColor), platform::Button::Disabled);
    // Because the disabled look matches the normal one, a used code's button differs from a
    // sendable one only by its title and node colours and by not reacting.
    m_stateButton->setEnabled(node.buttonEnable);
    m_stateButton->setTitle(node.buttonTitle);
}
