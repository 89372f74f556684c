/*
 * Builds a dim pill that shows either a plain label or a styled label, both pinned at the same
 * insets. Each setter shows its own label and empties and hides the other, then asks layout for a
 * new size, and text() reads whichever is visible. Every resize sets the corner radius and mask to
 * half the height.
 */
#include "BLUI/Live/BLLiveLabel.h"

#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Live/BLLiveCornerMask.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Label.h"

namespace {

// The look: insets in points, the font size and the pill's dim.
constexpr struct {
    double backgroundAlpha = 0.4;
    double fontSize = 12;
    double leftInset = 10;
    double rightInset = 20;
    double verticalInset = 2;
} kLiveLabelStyle;

// The plain and the styled text lie at the same insets of the pill.
void addInsideLiveLabel(QWidget* pill, QWidget* text)
{
    platform::addSubview(pill, text);
    // 10 on the left, 20 on the right and 2 above and below, so the pill is 30 wider and 4 taller
    // than its text.
    platform::Constraints::make(text)
        .left(kLiveLabelStyle.leftInset)
        .right(-kLiveLabelStyle.rightInset)
        .top(kLiveLabelStyle.verticalInset)
        .bottom(-kLiveLabelStyle.verticalInset);
}

} // namespace

BLLiveLabel::BLLiveLabel(QWidget* parent) : platform::View(parent)
{
    setBackgroundColor(BLColors::dim(kLiveLabelStyle.backgroundAlpha));
    auto* label = BLLabel::labelWithFontSize(kLiveLabelStyle.fontSize, Qt::white);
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
    // Layout then asks again for the pill's size, which follows the new text.
    updateGeometry();
}

void BLLiveLabel::setAttributeString(const platform::AttributedString& text)
{
    // The styled label is made on first use and kept, so only the first styled text adds a view.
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
    // A visible styled label wins; otherwise the plain label's text, or an empty string if it is
    // gone.
    if (m_attributedLabel && !m_attributedLabel->isHidden())
        return m_attributedLabel->text();
    return m_textLabel ? m_textLabel->text() : QString();
}

void BLLiveLabel::resizeEvent(QResizeEvent* event)
{
    platform::View::resizeEvent(event);
    // A 20-high pill gets radius 10, applied again at every size so the ends stay round.
    setCornerRadius(height() / 2.0);
    BLLiveCornerMask::apply(this, height() / 2.0);
}
