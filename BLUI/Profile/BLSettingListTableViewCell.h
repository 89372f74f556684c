#pragma once
// A row of the settings list: a title, left with a disclosure arrow or
// centred without one, as its node says.
#include "BLUI/Common/BLBaseTableViewCell.h"
#include "BLUI/Profile/BLSettingListRowNode.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QPointer>


class BLSettingListTableViewCell : public BLBaseTableViewCell {
    Q_OBJECT
public:
    using BLBaseTableViewCell::BLBaseTableViewCell;
    static double heightOfDefault() { return BLSettingListRowNode::kHeight; }

    void initializeOnCellLoaded() override;
    void setupCell(const BLSettingListRowNode& node);

    platform::Label* setttingTitleLabel() const { return m_setttingTitleLabel; }
    platform::ImageView* detailArrowImageView() const { return m_detailArrowImageView; }

private:
    QPointer<platform::Label> m_setttingTitleLabel;
    QPointer<platform::ImageView> m_detailArrowImageView;
};
