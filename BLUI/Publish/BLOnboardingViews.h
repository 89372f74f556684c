#pragma once
// What the onboarding pages (the invite-code entry and the new
// host's introduction) share: the full-page background picture, the card
// group (a white card with a round bump on its top edge and a picture in
// the bump), and the wide red pill button below it.
//
//     BLOnboardingViews::addBackground(view());
//     auto card = BLOnboardingViews::addCardGroup(view(), "icon_bro_popup_success");
//     // ... fill card.group from the top, then:
//     BLOnboardingViews::pinCardBottom(card, lastView, 12);
//     auto* ok = BLOnboardingViews::makePillButton(text("完成"));
//     BLOnboardingViews::addButtonBelowCard(view(), ok, card.group);
//
// Main thread only.
#include <QString>

class QWidget;

namespace platform {
class Button;
class ImageView;
class View;
} // namespace platform

namespace BLOnboardingViews {

constexpr double kGroupTop = 90;
constexpr double kGroupSideInset = 24;
constexpr double kButtonHeight = 44;

struct CardGroup {
    platform::View* group = nullptr;   // placed at the rest top offset; its top is what moves
    platform::View* card = nullptr;    // the white card, 17 points below the group's top
    platform::ImageView* picture = nullptr;
};

void addBackground(QWidget* view);
CardGroup addCardGroup(QWidget* view, const QString& pictureName);
// Ends the card, and the group, the margin below the last view inside it
// (a view of the group, placed from the top).
void pinCardBottom(const CardGroup& parts, QWidget* lastView, double margin);
// The pill button: white title (pressed BLColors::kTitlePressed) on red, darker when
// pressed, grey when disabled.
platform::Button* makePillButton(const QString& title);
// The distance between the card group and the button below it.
double buttonGap();
// Adds the button to the page's view, full width less the side insets,
// hanging below the card group (so it moves with it).
void addButtonBelowCard(QWidget* view, platform::Button* button, QWidget* group);

} // namespace BLOnboardingViews
