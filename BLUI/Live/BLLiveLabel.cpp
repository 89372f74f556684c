#include "BLUI/Live/BLLiveLabel.h"

#include "BLUI/Common/BLColors.h"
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

// The plain and the styled text lie at the same insets of the pill.
void addInsideLiveLabel(QWidget* pill, QWidget* text)
{
    platform::addSubview(pill, text);
    platform::Constraints::make(text)
        .left(kLeftInset)
        .right(-kRightInset)
        .top(kVerticalInset)
        .bottom(-kVerticalInset);
}

} // namespace

BLLiveLabel::BLLiveLabel(QWidget* parent) : platform::View(parent)
{
    setBackgroundColor(BLColors::dim(kLiveLabelBackgroundAlpha));
    auto* label = BLLabel::labelWithFontSize(kLiveLabelFontSize, Qt::white);
    label->setObjectName(QStringLiteral("textLabel"));
    addInsideLiveLabel(this, label);
    m_textLabel = label;
}

void BLLiveLabel::setText(const QString& text)
{
    if (m_textLabel) {
        m_textLabel->setText(text);
        m_textLabel->show();
    }
    // The hidden one is emptied too: the pill is as wide as what it shows.
    if (m_attributedLabel) {
        m_attributedLabel->setAttributedText(platform::AttributedString());
        m_attributedLabel->hide();
    }
    updateGeometry();
}

void BLLiveLabel::setAttributeString(const platform::AttributedString& text)
{
    if (!m_attributedLabel) {
        auto* label = new platform::AttributedLabel;
        addInsideLiveLabel(this, label);
        m_attributedLabel = label;
    }
    m_attributedLabel->setAttributedText(text);
    m_attributedLabel->show();
    if (m_textLabel) {
        m_textLabel->setText(QString());
        m_textLabel->hide();
    }
    updateGeometry();
}

QString BLLiveLabel::text() const
{
    if (m_attributedLabel && !m_attributedLabel->isHidden())
        return m_attributedLabel->text();
    return m_textLabel ? m_textLabel->text() : QString();
}

void BLLiveLabel::resizeEvent(QResizeEvent* event)
{
    platform::View::resizeEvent(event);
    setCornerRadius(height() / 2.0);
    BLLiveCornerMask::apply(this, height() / 2.0);
}
