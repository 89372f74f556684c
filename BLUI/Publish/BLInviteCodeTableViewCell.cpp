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

constexpr double kInviteCodeCellInset = 12;
constexpr double kCodeFontSize = 16;
constexpr double kInviteCodeCellButtonFontSize = 14;
constexpr double kButtonWidth = 70;
constexpr double kInviteCodeCellButtonHeight = 26;
constexpr double kBorderWidth = 0.5;

platform::Image pill(const QColor& fill, const QColor& border)
{
    return BLBorderedImage::image(fill, border, QSizeF(kButtonWidth, kInviteCodeCellButtonHeight), kInviteCodeCellButtonHeight / 2, kBorderWidth);
}

} // namespace

void BLInviteCodeTableViewCell::initializeOnCellLoaded()
{
    BLBaseTableViewCell::initializeOnCellLoaded();
    contentView()->setBackgroundColor(Qt::white);

    m_inviteCodeLabel = BLLabel::labelWithFontSize(kCodeFontSize, BLColors::kText);
    m_inviteCodeLabel->setObjectName(QStringLiteral("inviteCodeLabel"));
    platform::addSubview(contentView(), m_inviteCodeLabel);
    platform::Constraints::make(m_inviteCodeLabel).left(kInviteCodeCellInset).centerY(0);

    m_stateButton = new platform::Button;
    m_stateButton->setObjectName(QStringLiteral("stateButton"));
    m_stateButton->setTitleFont(BLFont::fontOfSize(kInviteCodeCellButtonFontSize));
    platform::addSubview(contentView(), m_stateButton);
    platform::Constraints::make(m_stateButton).right(-kInviteCodeCellInset).centerY(0).size(kButtonWidth, kInviteCodeCellButtonHeight);
}

void BLInviteCodeTableViewCell::setupCell(const BLInviteCodeRowNode& node)
{
    if (!m_inviteCodeLabel || !m_stateButton)
        return;
    m_inviteCodeLabel->setText(node.inviteCode);
    m_stateButton->setTitleColor(node.buttonColor, platform::Button::Normal);
    m_stateButton->setTitleColor(node.textHightColor, platform::Button::Highlighted);
    m_stateButton->setTitleColor(node.buttonColor, platform::Button::Disabled);
    m_stateButton->setBackgroundImage(pill(Qt::transparent, node.buttonColor), platform::Button::Normal);
    m_stateButton->setBackgroundImage(pill(node.buttonHightColor, node.buttonColor), platform::Button::Highlighted);
    m_stateButton->setBackgroundImage(pill(Qt::transparent, node.buttonColor), platform::Button::Disabled);
    m_stateButton->setEnabled(node.buttonEnable);
    m_stateButton->setTitle(node.buttonTitle);
}
