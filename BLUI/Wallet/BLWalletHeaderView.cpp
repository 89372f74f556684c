/*
 * Draws the header. The frame, the theme background and the logo are set at construction; the
 * title and amount labels are made on first ask. setHeaderTitle fills the texts and lays out
 * again, and so does every resize. The layout stretches the title over the full width and centres
 * the logo and the amount as one row, sized from the amount's measured text width.
 */
#include "BLUI/Wallet/BLWalletHeaderView.h"

#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UILabel+BL.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QFontMetricsF>

#include <cmath>

namespace {
// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double titleFontSize = 16;
    double amountFontSize = 48;
} kWalletHeaderStyle;

} // namespace

// By default the header is the main screen's width and kHeight high, at the origin.
BLWalletHeaderView::BLWalletHeaderView()
    : BLWalletHeaderView(QRectF(0, 0, platform::mainScreenBounds().width(), kHeight))
{
}

BLWalletHeaderView::BLWalletHeaderView(const QRectF& frame)
{
    setObjectName(QStringLiteral("walletHeaderView"));
    setBackgroundColor(BLColors::kTheme);
    platform::setFrame(this, frame);
    m_logo = new platform::ImageView;
    m_logo->setObjectName(QStringLiteral("logoImageView"));
    platform::addSubview(this, m_logo);
}

platform::Label* BLWalletHeaderView::themeTitleLabel()
{
    if (!m_title) {
        m_title = BLLabel::labelWithFontSize(kWalletHeaderStyle.titleFontSize, Qt::white);
        m_title->setObjectName(QStringLiteral("themeTitleLabel"));
        m_title->setTextAlignment(Qt::AlignHCenter);
        platform::addSubview(this, m_title);
        // The new title is framed at once, even before any amount label exists.
        layoutLabels();
    }
    return m_title;
}

platform::Label* BLWalletHeaderView::themeAmountLabel()
{
    if (!m_amount) {
        m_amount = BLLabel::labelWithFontSize(kWalletHeaderStyle.amountFontSize, Qt::white);
        m_amount->setObjectName(QStringLiteral("themeAmountLabel"));
        platform::addSubview(this, m_amount);
    }
    return m_amount;
}

void BLWalletHeaderView::setHeaderTitle(const QString& title, std::optional<qint64> amount, const QString& logoImage)
{
    themeTitleLabel()->setText(title.isEmpty() ? QString::fromLatin1(kNoTitle) : title);
    // A count of 12 reads " 12"; no count reads " --".
    themeAmountLabel()->setText(amount ? QStringLiteral(" %1").arg(*amount) : QString::fromLatin1(kNoAmount));
    m_logo->setImageNamed(logoImage);
    // The amount's text width changed, so the centred row must be measured again.
    layoutLabels();
}

void BLWalletHeaderView::resizeEvent(QResizeEvent* event)
{
    platform::View::resizeEvent(event);
    layoutLabels();
}

// The title centred at the top; the logo and the amount as one centred
// line under it.
void BLWalletHeaderView::layoutLabels()
{
    if (m_title)
        platform::setFrame(m_title, QRectF(0, kTitleTop, platform::bounds(this).width(), kTitleHeight));
    // Until the amount label exists, the logo is not placed.
    if (!m_amount)
        return;
    // Rounding up keeps the label from clipping its last glyph.
    const double textWidth = std::ceil(QFontMetricsF(m_amount->font()).horizontalAdvance(m_amount->text()));
    const double rowWidth = kLogoSide + kLogoGap + textWidth;
    // For example, a width of 375 with text 50 wide gives a row of 36+4+50=90, so left is 142.5.
    // The logo then goes at y 70.5 (55 plus half of 67−36), and the amount at x 182.5.
    const double left = (platform::bounds(this).width() - rowWidth) / 2;
    const double top = kTitleTop + kTitleHeight;
    platform::setFrame(m_logo, QRectF(left, top + (kAmountHeight - kLogoSide) / 2, kLogoSide, kLogoSide));
    platform::setFrame(m_amount, QRectF(left + kLogoSide + kLogoGap, top, textWidth, kAmountHeight));
}
