/*
 * A dimmed, pill-shaped bar whose parts (avatar button, title, optional second line, follow
 * button) are created only when first asked for. Each creation calls contentChanged. sizeHint sums
 * the fixed gaps, the avatar, the wider label and, if present, the follow button's width.
 * layoutParts then places the parts by hand in the current frame, and runs again on each resize
 * and whenever a child asks for layout. Asking for the second line also creates the title.
 */
#include "BLUI/Live/BLLiveStateView.h"

#include "BLCore/BLLocalization.h"
#include "BLCore/UIFont+BL.h"
#include "BLCore/UIImage+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/UIControl+BL.h"
#include "BLUI/Common/UILabel+BL.h"
#include "BLUI/Live/BLLiveCornerMask.h"
#include "platform/ui/Animation.h"

#include <QEvent>
#include <QFontMetricsF>

#include <cmath>

namespace {

// The look: sizes and gaps in points, font sizes and the texts shown.
constexpr struct {
    double avatarLeft = 6;
    double titleGap = 8;
    double titleRight = 10;
    double titleTopWithSubTitle = 3;
    double subTitleBottom = 6;
    double titleFontSize = 14;
    double subTitleFontSize = 12;
    double followWidth = 54;
    double followHeight = 26;
    double followRight = 8;
    double followGap = 6;
    double followRadius = 13;
    double followFontSize = 12;
    double backgroundAlpha = 0.4;
    const char* followTitle = "＋关注";
} kLiveStateViewStyle;

double hintWidth(const QWidget* widget)
{
    // A missing widget counts as zero, so absent labels add nothing.
    return widget ? double(widget->sizeHint().width()) : 0;
}

double hintHeight(const QWidget* widget)
{
    return widget ? double(widget->sizeHint().height()) : 0;
}

} // namespace

BLLiveStateView::BLLiveStateView(QWidget* parent) : platform::View(parent)
{
    setObjectName(QStringLiteral("stateView"));
    setBackgroundColor(BLColors::dim(kLiveStateViewStyle.backgroundAlpha));
}

BLLiveStateView::~BLLiveStateView() = default;

QSize BLLiveStateView::sizeHint() const
{
    const auto& style = kLiveStateViewStyle;
    // With a follow button the right part is 6 + 54 + 8 = 68 points instead of 10. While the
    // button folds, m_followWidth is 0 and the right part is 14.
    const double right = m_followButton ? style.followGap + m_followWidth + style.followRight : style.titleRight;
    const double width = style.avatarLeft + kAvatarSide + style.titleGap + textWidth() + right;
    // The height is always kHeight; the width is rounded up to whole points.
    return QSize(int(std::ceil(width)), int(kHeight));
}

double BLLiveStateView::textWidth() const
{
    return std::max(hintWidth(m_titleLabel), hintWidth(m_subTitleLabel));
}

void BLLiveStateView::resizeEvent(QResizeEvent* event)
{
    platform::View::resizeEvent(event);
    // A radius of half the height keeps the ends round at any height.
    setCornerRadius(height() / 2.0);
    layoutParts();
}

// A label's new text asks its parent to lay out again.
bool BLLiveStateView::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        contentChanged();
    // The event still reaches the base class after the relayout.
    return platform::View::event(event);
}

void BLLiveStateView::contentChanged()
{
    // updateGeometry lets the parent's layout see the new size hint; layoutParts re-places the
    // parts in the current frame at once.
    updateGeometry();
    layoutParts();
}

void BLLiveStateView::layoutParts()
{
    const auto& style = kLiveStateViewStyle;
    // Before the first sizing the frame height is 0 and kHeight stands in. The width may still be
    // 0, which the clamp below turns into a zero text width.
    const double h = platform::frame(this).height() > 0 ? platform::frame(this).height() : kHeight;
    const double w = platform::frame(this).width();
    if (m_avatarButton)
        platform::setFrame(m_avatarButton, QRectF(style.avatarLeft, (h - kAvatarSide) / 2, kAvatarSide, kAvatarSide));
    const double textLeft = style.avatarLeft + kAvatarSide + style.titleGap;
    // Folding m_followWidth to 0 lets the text take the button's room.
    const double textRight =
        m_followButton ? w - style.followRight - m_followWidth - style.followGap : w - style.titleRight;
    const double textWidth = std::max(0.0, textRight - textLeft);
    // A title alone is centred vertically.
    if (m_titleLabel && !m_subTitleLabel) {
        const double titleHeight = hintHeight(m_titleLabel);
        platform::setFrame(m_titleLabel, QRectF(textLeft, (h - titleHeight) / 2, textWidth, titleHeight));
    }
    if (m_titleLabel && m_subTitleLabel) {
        // An empty second line still keeps its room: the title stays up.
        const double subHeight = std::ceil(QFontMetricsF(m_subTitleLabel->font()).height());
        const TextLines lines = textLines(h, hintHeight(m_titleLabel), subHeight);
        platform::setFrame(m_titleLabel, QRectF(textLeft, lines.titleTop, textWidth, lines.titleHeight));
        platform::setFrame(m_subTitleLabel, QRectF(textLeft, lines.subTitleTop, textWidth, lines.subTitleHeight));
    }
    if (m_followButton)
        platform::setFrame(m_followButton, QRectF(w - style.followRight - m_followWidth, (h - style.followHeight) / 2,
                                                  m_followWidth, style.followHeight));
}

BLLiveStateView::TextLines BLLiveStateView::textLines(double h, double titleHeight, double subTitleHeight)
{
    const auto& style = kLiveStateViewStyle;
    const double total = titleHeight + subTitleHeight;
    // Take a title of 17 and a second line of 15. At h = 44 they sit at 3 and 44 − 6 − 15 = 23. At
    // h = 36 they are centred at 2 and 19. At h = 24 they shrink to 12.75 and 11.25.
    if (style.titleTopWithSubTitle + total + style.subTitleBottom <= h)
        return {style.titleTopWithSubTitle, titleHeight, h - style.subTitleBottom - subTitleHeight, subTitleHeight};
    if (total <= h) {
        const double top = (h - total) / 2;
        return {top, titleHeight, top + titleHeight, subTitleHeight};
    }
    // Taller than the pill: each line gives up its share, centred text
    // keeps its middle.
    const double title = total > 0 ? h * titleHeight / total : 0;
    return {0, title, title, h - title};
}

platform::Button* BLLiveStateView::avatarButton()
{
    if (!m_avatarButton) {
        auto* button = new platform::Button;
        button->setObjectName(QStringLiteral("avatarButton"));
        platform::addSubview(this, button);
        // A mask of half the side makes the avatar round.
        BLLiveCornerMask::apply(button, kAvatarSide / 2);
        m_avatarButton = button;
        contentChanged();
    }
    return m_avatarButton;
}

platform::Label* BLLiveStateView::titleLabel()
{
    if (!m_titleLabel) {
        auto* label = BLLabel::labelWithFontSize(kLiveStateViewStyle.titleFontSize, Qt::white);
        label->setObjectName(QStringLiteral("titleLabel"));
        platform::addSubview(this, label);
        m_titleLabel = label;
        contentChanged();
    }
    return m_titleLabel;
}

platform::Label* BLLiveStateView::subTitleLabel()
{
    if (!m_subTitleLabel) {
        // The second line always comes with a title, so layoutParts' two-line branch sees both.
        titleLabel();
        auto* label = BLLabel::labelWithFontSize(kLiveStateViewStyle.subTitleFontSize, Qt::white);
        label->setObjectName(QStringLiteral("subTitleLabel"));
        platform::addSubview(this, label);
        m_subTitleLabel = label;
        contentChanged();
    }
    return m_subTitleLabel;
}

platform::Button* BLLiveStateView::followButton()
{
    if (!m_followButton) {
        auto* button = new platform::Button;
        button->setObjectName(QStringLiteral("followButton"));
        const QSizeF size(kLiveStateViewStyle.followWidth, kLiveStateViewStyle.followHeight);
        button->setBackgroundImage(platform::Image(BLImage::imageWithColor(BLColors::kTheme, size)),
                                   platform::Button::Normal);
        button->setBackgroundImage(platform::Image(BLImage::imageWithColor(BLColors::kThemePressed, size)),
                                   platform::Button::Highlighted);
        button->setTitle(BLLocalizedString(QString::fromUtf8(kLiveStateViewStyle.followTitle)));
        button->setTitleColor(Qt::white);
        button->setTitleFont(BLFont::fontOfSize(kLiveStateViewStyle.followFontSize));
        BLLiveCornerMask::apply(button, kLiveStateViewStyle.followRadius);
        platform::addSubview(this, button);
        m_followButton = button;
        // Layout and sizeHint read this width rather than the button's. That lets
        // removeFollowButton fold the room to 0 while the button still exists.
        m_followWidth = kLiveStateViewStyle.followWidth;
        contentChanged();
    }
    return m_followButton;
}

void BLLiveStateView::addFollowButtonWithActionHandler(std::function<void()> handler)
{
    // followButton() creates the button when there is none, so this also adds it. An empty handler
    // is ignored on tap.
    BLControl::addActionHandler(followButton(), [handler = std::move(handler)](platform::Control*) {
        if (handler)
            handler();
    });
}

void BLLiveStateView::removeFollowButton()
{
    // followButton() creates the button if none exists, so removing an absent button first adds it
    // and then folds it.
    QPointer<platform::Button> button = followButton();
    QPointer<BLLiveStateView> self(this);
    // The first closure makes the changes for the kFoldSeconds animation; the second runs when it
    // ends.
    platform::animate(
        kFoldSeconds,
        [self] {
            if (!self)
                return;
            self->m_followWidth = 0;
            self->contentChanged();
            // Laying out the parent lets its layout pick up the smaller size hint.
            if (auto* superview = self->parentWidget())
                platform::layoutIfNeeded(superview);
        },
        [self, button](bool) {
            if (!button)
                return;
            // The field is cleared only if it still holds this button, so one made by
            // followButton() in the meantime is kept.
            if (self && self->m_followButton == button)
                self->m_followButton = nullptr;
            platform::removeFromSuperview(button);
            // The bar is laid out again once the button has left it.
            if (self)
                self->contentChanged();
        });
}
