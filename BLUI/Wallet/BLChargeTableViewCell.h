#pragma once
// A gold package row: icon, title over the extra gold line (the title
// centred alone when there is none), the price button on the right, and a
// separator inset 40 from the left that the last row hides.
#include "BLUI/Common/BLBaseTableViewCell.h"

#include <QPointer>

#include <functional>

namespace platform {
class Button;
class ImageView;
class Label;
class View;
}
class BLChargeRowNode;

class BLChargeTableViewCell : public BLBaseTableViewCell {
    Q_OBJECT
public:
    static constexpr double kSeparatorInset = 40;

    using BLBaseTableViewCell::BLBaseTableViewCell;
    static double heightOfDefault() { return 60; }

    void initializeOnCellLoaded() override;
    void setupCell(const BLChargeRowNode& node);
    void setSeparatorHidden(bool hidden);

    platform::ImageView* iconImageView() const { return m_icon; }
    platform::Label* titleLabel() const { return m_title; }
    platform::Label* subTitleLabel() const { return m_subTitle; }
    platform::Button* buyButton() const { return m_buy; }
    platform::View* separatorLine() const { return m_separator; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutLabels();

    QPointer<platform::ImageView> m_icon;
    QPointer<platform::Label> m_title;
    QPointer<platform::Label> m_subTitle;
    QPointer<platform::Button> m_buy;
    QPointer<platform::View> m_separator;
};
