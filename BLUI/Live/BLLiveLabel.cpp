#include "BLUI/Live/BLLiveLabel.h"

#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Live/BLLiveCornerMask.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kLiveLabelBackgroundAlpha = 0.4;
constexpr double kLiveLabelFontSize = 12;
constexpr double kLeftInset = 10;
constexpr double kRightInset = 20;
constexpr double kVerticalInset = 2;

} // namespace

BLLiveLabel::BLLiveLabel(QWidget* parent) : platform::View(parent)
{
    setBackgroundColor(QColor(0, 0, 0, int(255 * kLiveLabelBackgroundAlpha)));
    auto* label = BLLabel::labelWithFontSize(kLiveLabelFontSize, Qt::white);
    label->setObjectName(QStringLiteral("textLabel"));
    platform::addSubview(this, label);
    platform::Constraints::make(label)
        .left(kLeftInset)
        .right(-kRightInset)
        .top(kVerticalInset)
        .bottom(-kVerticalInset);
    m_textLabel = label;
}

void BLLiveLabel::setText(const QString& text)
{
    if (m_textLabel)
        m_textLabel->setText(text);
    updateGeometry();
}

QString BLLiveLabel::text() const
{
    return m_textLabel ? m_textLabel->text() : QString();
}

void BLLiveLabel::resizeEvent(QResizeEvent* event)
{
    platform::View::resizeEvent(event);
    setCornerRadius(height() / 2.0);
    BLLiveCornerMask::apply(this, height() / 2.0);
}
