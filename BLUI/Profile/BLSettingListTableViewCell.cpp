/*
 * Draws a settings row. The title label and arrow are made once when the cell loads. setupCell
 * then sets the title and either shows the arrow with a left title, or hides it and centres the
 * title, as the node's style says.
 */
#include "BLUI/Profile/BLSettingListTableViewCell.h"

#include "BLUI/Common/UILabel+BL.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void BLSettingListTableViewCell::initializeOnCellLoaded()
{
    setBackgroundColor(Qt::white);
    contentView()->setBackgroundColor(Qt::white);
    setBLCellSelectedStyle();

    auto* title = BLLabel::labelWithText(QString(), 16);
    title->setObjectName(QStringLiteral("setttingTitleLabel"));
    platform::addSubview(contentView(), title);
    platform::Constraints::make(title).left(12).top(14).height(22);
    m_setttingTitleLabel = title;

    auto* arrow = new platform::ImageView(platform::Image::named(QStringLiteral("icon_me_into_n")));
    arrow->setObjectName(QStringLiteral("detailArrowImageView"));
    platform::addSubview(contentView(), arrow);
    // The arrow is placed from the screen's width, 19 points in from its right edge, not from the
    // cell's width.
    platform::Constraints::make(arrow).left(platform::mainScreenBounds().width() - 19).top(19).size(7, 13);
    m_detailArrowImageView = arrow;
}

void BLSettingListTableViewCell::setupCell(const BLSettingListRowNode& node)
{
    if (!node.title().isEmpty())
        m_setttingTitleLabel->setText(node.title());
    const bool arrow = node.cellStyleType() == BLSettingCellStyleArrow;
    m_detailArrowImageView->setHidden(!arrow);
    if (arrow)
        platform::Constraints::remake(m_setttingTitleLabel).left(12).top(14).height(22);
    else
        platform::Constraints::remake(m_setttingTitleLabel).centerX().top(14).height(22);
}
