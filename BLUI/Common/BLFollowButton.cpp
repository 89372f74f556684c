/*
 * Keeps the follow state in the button's per-state titles, title colours and background images,
 * and paints them itself. setupFollowButton fills the Normal and Highlighted entries and the
 * border colour, then asks for a repaint. paintEvent draws whichever entries the current state
 * selects, clipped to the rounded rectangle, and strokes the border last.
 */
#include "BLUI/Common/BLFollowButton.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/UIFont+BL.h"
#include "BLCore/UIImage+BL.h"
#include "BLUI/Common/BLColorImage.h"
#include "BLUI/Common/BLColors.h"

#include <QPainter>
#include <QPainterPath>

BLFollowButton::BLFollowButton(QWidget* parent)
    : platform::Button(parent)
{
    setBackgroundColor(Qt::transparent);
    setTitleFont(BLFont::fontOfSize(kFontSize));
    // Starts not followed, so the title and colours exist before the first paint.
    setupFollowButton(false);
}

void BLFollowButton::setupFollowButton(bool followed)
{
    m_followed = followed;
    setTitle(BLLocalizedString(QString::fromUtf8(followed ? kFollowedTitle : kFollowTitle)), Normal);
    setTitleColor(followed ? BLColors::kTextHint : BLColors::kTheme, Normal);
    setTitleColor(followed ? BLColors::kTextSecondary : BLColors::kThemePressed, Highlighted);
    // Only the pressed state shows a fill: grey when followed, the brand red at 0.2 otherwise.
    setBackgroundImage(BLColorImage::onePixel(Qt::transparent), Normal);
    setBackgroundImage(BLColorImage::onePixel(followed ? BLColors::kPressedBackground
                                              : BLColors::withAlpha(BLColors::kTheme, 0.2)),
                       Highlighted);
    m_borderColor = followed ? BLColors::kTextHint : BLColors::kTheme;
    update();
}

QSize BLFollowButton::sizeHint() const
{
    return QSize(int(kWidth), int(kHeight));
}

void BLFollowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Waiting for an answer, it takes no tap: it shows so (the platform's
    // disabled look), border included.
    painter.setOpacity(contentAlpha());
    const QRectF bounds(rect());
    // A stroke is centred on its path, so a 0.5 border on a rectangle inset by 0.25 stays inside
    // the bounds; the radius 13 − 0.25 = 12.75 keeps it concentric with the clip.
    const double inset = kBorderWidth / 2;
    const QRectF pill = bounds.adjusted(inset, inset, -inset, -inset);
    QPainterPath clip;
    clip.addRoundedRect(bounds, kCornerRadius, kCornerRadius);
    // Saved and restored so the clip does not cut the border drawn afterwards.
    painter.save();
    painter.setClipPath(clip);
    // Skips the fill for an invalid or transparent colour, as set by the constructor.
    if (backgroundColor().isValid() && backgroundColor().alpha() > 0)
        painter.fillRect(bounds, backgroundColor());
    currentBackgroundImage().draw(painter, bounds);
    painter.setFont(titleFont());
    painter.setPen(currentTitleColor());
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, currentTitle());
    painter.restore();
    painter.setPen(QPen(m_borderColor, kBorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(pill, kCornerRadius - inset, kCornerRadius - inset);
}
