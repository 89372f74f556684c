/*
 * Builds the pieces the onboarding pages share, as free functions that add views to a page and
 * constrain them. addCardGroup places the group at the top within the side insets, adds the round
 * bump, the white card and the picture, and returns them; the group has no bottom until
 * pinCardBottom ties it and the card to the last view the caller put inside. makePillButton styles
 * a button with images drawn for the full width, and addButtonBelowCard hangs it below the group
 * at buttonGap, so it follows the group.
 */
#include "BLUI/Publish/BLOnboardingViews.h"

#include "BLCore/UIFont+BL.h"
#include "BLUI/Common/BLColors.h"
#include "BLUI/Common/BLRoundedImage.h"
#include "BLUI/Common/BLScreenSize.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

namespace BLOnboardingViews {

namespace {

// The look: sizes and gaps in points, font sizes, colours, pictures and
// the texts shown.
constexpr struct {
    double bumpSize = 74;
    double cardTop = 17;
    double cardRadius = 6;
    double pictureTop = 16;
    double buttonFontSize = 16;
    double smallScreenButtonGap = 15;
    double buttonGap = 24;
} kOnboardingStyle;

platform::View* whiteView(const char* name, double radius)
{
    auto* view = new platform::View;
    view->setObjectName(QString::fromLatin1(name));
    view->setBackgroundColor(Qt::white);
    view->setCornerRadius(radius);
    return view;
}

} // namespace

void addBackground(QWidget* view)
{
    auto* background = new platform::ImageView;
    background->setObjectName(QStringLiteral("backgroundImageView"));
    background->setImageNamed(QStringLiteral("bg_releaselive"));
    platform::addSubview(view, background);
    platform::Constraints::make(background).edges();
}

CardGroup addCardGroup(QWidget* view, const QString& pictureName)
{
    CardGroup parts;
    parts.group = new platform::View;
    parts.group->setObjectName(QStringLiteral("backgroundTopView"));
    platform::addSubview(view, parts.group);
    // Only left, right and top here: the group's height comes from its contents through
    // pinCardBottom.
    platform::Constraints::make(parts.group).left(kGroupSideInset).right(-kGroupSideInset).top(kGroupTop);

    // A radius of half the 74-point size makes the bump a circle; as the card starts 17 points
    // lower, the bump's top sticks out above the card's edge.
    auto* bump = whiteView("bumpView", kOnboardingStyle.bumpSize / 2);
    platform::addSubview(parts.group, bump);
    platform::Constraints::make(bump).top(0).centerX(0).size(kOnboardingStyle.bumpSize, kOnboardingStyle.bumpSize);

    parts.card = whiteView("cardView", kOnboardingStyle.cardRadius);
    platform::addSubview(parts.group, parts.card);
    // Its bottom follows the contents: see pinCardBottom.
    platform::Constraints::make(parts.card).top(kOnboardingStyle.cardTop).left(0).right(0);

    parts.picture = new platform::ImageView;
    parts.picture->setObjectName(QStringLiteral("pictureView"));
    parts.picture->setImageNamed(pictureName);
    platform::addSubview(parts.group, parts.picture);
    platform::Constraints::make(parts.picture).top(kOnboardingStyle.pictureTop).centerX(0);
    return parts;
}

void pinCardBottom(const CardGroup& parts, QWidget* lastView, double margin)
{
    // Both bottoms come from lastView: e.g. a margin of 12 ends the group and the card 12 points
    // below it. lastView must already be a subview of the group.
    platform::Constraints::make(lastView).bottom(-margin);
    platform::Constraints::make(parts.card).bottom(platform::bottomOf(lastView), margin);
}

platform::Button* makePillButton(const QString& title)
{
    auto* button = new platform::Button;
    button->setFocusPolicy(Qt::NoFocus);
    button->setTitle(title);
    button->setTitleFont(BLFont::fontOfSize(kOnboardingStyle.buttonFontSize));
    button->setTitleColor(Qt::white, platform::Button::Normal);
    button->setTitleColor(BLColors::kTitlePressed, platform::Button::Highlighted);
    // Each image is drawn at the button's width, the screen less both insets (327 × 44 on a
    // 375-point-wide screen), and a radius of half the height rounds the ends fully.
    const QSizeF size(platform::mainScreenBounds().width() - 2 * kGroupSideInset, kButtonHeight);
    const auto pill = [&](const QColor& colour) {
        return platform::Image(BLRoundedImage::imageWithColor(colour, size, kButtonHeight / 2));
    };
    button->setBackgroundImage(pill(BLColors::kTheme), platform::Button::Normal);
    button->setBackgroundImage(pill(BLColors::kThemePressed), platform::Button::Highlighted);
    button->setBackgroundImage(pill(BLColors::kLine), platform::Button::Disabled);
    return button;
}

double buttonGap()
{
    // H568 screens get 15 points, all others 24.
    return BLScreenSize::current() == BLScreenSize::Kind::H568 ? kOnboardingStyle.smallScreenButtonGap : kOnboardingStyle.buttonGap;
}

void addButtonBelowCard(QWidget* view, platform::Button* button, QWidget* group)
{
    platform::addSubview(view, button);
    // The group must already be in view, since the button's top is tied to its bottom.
    platform::Constraints::make(button)
        .left(kGroupSideInset)
        .right(-kGroupSideInset)
        .height(kButtonHeight)
        .top(platform::bottomOf(group), buttonGap());
}

} // namespace BLOnboardingViews
