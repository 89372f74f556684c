#pragma once
// The palette: every colour that recurs on the screens, named once by what
// it is for. Screens and views take their colours from here, never from a
// hex text of their own:
//
//     label->setTextColor(BLColors::kText);
//     field->setTintColor(BLColors::kTheme);
//     line->setBackgroundColor(BLColors::kLine);
//     title->setTextColor(BLColors::withAlpha(BLColors::kDialogText, 0.4));
//
// A colour that appears on one screen only stays a named constant in that
// screen's style block (BLColors::rgb(0x6F7067)).
#include <QColor>

namespace BLColors {

// 0xRRGGBB as an opaque colour.
constexpr QColor rgb(unsigned hex)
{
    return QColor(int((hex >> 16) & 0xFF), int((hex >> 8) & 0xFF), int(hex & 0xFF));
}

// The same colour at the given alpha (0 to 1).
inline QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// Black at the given alpha (0 to 1): the dim behind a dialog, a sheet or
// a label over a picture.
inline QColor dim(double alpha)
{
    return withAlpha(Qt::black, alpha);
}

// Backgrounds.
inline constexpr QColor kBackground = rgb(0xEDEDED);        // every screen's background
inline constexpr QColor kNavigationBackground = rgb(0xFAFAFA); // the bar's tint, at 0.7
inline constexpr QColor kPressedBackground = rgb(0xE5E5E5); // a pressed row or button
inline constexpr QColor kPickerHeader = rgb(0xF5F5F5);      // the date and price pickers' headers
inline constexpr QColor kFieldBackground = rgb(0xF4F4F4);   // the invite-code and summary fields
// White at 0.7 as the action sheet's buttons and the bar's blur have always
// drawn it: 178 of 255 (an alpha of 0.7 through QColor rounds to 179).
inline constexpr QColor kFrostedWhite = QColor(255, 255, 255, 178);

// The brand red: buttons, cursor tints, prices, follow and start buttons.
inline constexpr QColor kTheme = rgb(0xFB5D51);
inline constexpr QColor kThemePressed = rgb(0xAF4038);
// Text and titles drawn on the brand red.
inline constexpr QColor kTextOnTheme = rgb(0xFCF4F3);
// The yellow of the room's call-to-action buttons and links.
inline constexpr QColor kHighlight = rgb(0xFFDB2E);
// The orange of sender names in the room's comments and gift strip.
inline constexpr QColor kSenderName = rgb(0xFCB932);

// A room's state on its card's line and avatar ring and in the live lists:
// kTheme while live, pink before the start, orange for a replay or any
// other state.
inline constexpr QColor kRoomNotStarted = rgb(0xFE879D);
inline constexpr QColor kRoomReplay = rgb(0xFDB932);

// Texts.
inline constexpr QColor kText = rgb(0x2B2727);          // titles and body text
inline constexpr QColor kDialogText = rgb(0x2B2B27);    // sheet titles (at 0.4), room dialog fields
inline constexpr QColor kNavigationText = rgb(0x030303); // text buttons on the navigation bar
inline constexpr QColor kTextStrong = rgb(0x333333);    // form texts and picker labels
inline constexpr QColor kTextSecondary = rgb(0x9B9898); // section headers, pressed titles, used codes
inline constexpr QColor kTextHint = rgb(0x9B9B98);      // empty lists, times, names under avatars
inline constexpr QColor kPlaceholder = rgb(0xB6B6AD);   // placeholders, disabled done buttons
inline constexpr QColor kTitlePressed = rgb(0xB2B2B2);  // pressed light titles

// Lines.
inline constexpr QColor kLine = rgb(0xC7C7C7);      // hairlines, placeholders, disabled backgrounds
inline constexpr QColor kLineLight = rgb(0xE6E6E3); // the action sheet's separators

// The room's alerts (end the live, delete the notice): their buttons and
// the lines between them.
inline constexpr QColor kAlertButtonBackground = rgb(0xFCFCFC);
inline constexpr QColor kAlertLine = rgb(0xECEDEF);

} // namespace BLColors
