/*
 * Builds the cell's subviews once, when the cell is loaded: a name label, an introduction label 6
 * below it, and a hairline along the bottom inset 16 on the left. setUser only refills the two
 * labels through the stored pointers, so initializeOnCellLoaded must have run first.
 */
#include "ExampleHostCell.h"

#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLMetrics.h"
#include "BLUI/Common/UILabel+BL.h"
#include "platform/ui/ConstraintLayout.h"

void ExampleHostCell::initializeOnCellLoaded()
{
    setBLCellSelectedStyle();

    auto* name = BLLabel::labelWithFontSize(BLMetrics::kBodyFontSize, BLColors::kText);
    name->setObjectName(QStringLiteral("nameLabel"));
    platform::addSubview(contentView(), name);
    // Insets of 16 on each side make the label width equal to the cell width minus 32.
    platform::Constraints::make(name).left(16).right(-16).top(10).height(20);
    m_nameLabel = name;

    auto* introduction = BLLabel::labelWithFontSize(BLMetrics::kSmallFontSize, BLColors::kTextHint);
    introduction->setObjectName(QStringLiteral("introductionLabel"));
    platform::addSubview(contentView(), introduction);
    platform::Constraints::make(introduction).left(16).right(-16).top(platform::bottomOf(name), 6).height(17);
    m_introductionLabel = introduction;

    auto* line = new platform::View;
    line->setBackgroundColor(BLColors::kLine);
    platform::addSubview(contentView(), line);
    platform::Constraints::make(line).left(16).right(0).bottom(0).height(BLMetrics::kHairline);
}

void ExampleHostCell::setUser(const BLUser& user)
{
    m_nameLabel->setText(user.name());
    m_introductionLabel->setText(user.introduction());
}
