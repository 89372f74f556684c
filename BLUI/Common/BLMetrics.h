#pragma once
// The measures that recur on the screens, in points: the navigation bar and
// what sits on it, rows, hairlines and the font sizes of the type scale.
// Screens place their own views with the numbers their layout names; what
// is shared comes from here.
namespace BLMetrics {

// The screen's own navigation bar spans the 20-point status bar.
inline constexpr double kNavigationBarHeight = 64;
// Bar items sit this far below the bar's vertical centre, under the
// status bar.
inline constexpr double kNavigationItemOffset = 10;
// The gap between bar items, and from the bar's edge to the first one.
inline constexpr double kNavigationItemMargin = 16;
// Back buttons and icon buttons on the bar.
inline constexpr double kNavigationButtonSide = 44;

// A table row, unless its node says otherwise; also a full-width button.
inline constexpr double kRowHeight = 44;
// Separators and borders.
inline constexpr double kHairline = 0.5;

// The type scale (point sizes; the app font is the system sans).
inline constexpr int kTitleFontSize = 18;  // navigation titles
inline constexpr int kBodyFontSize = 16;   // buttons, fields, sheet rows
inline constexpr int kDetailFontSize = 14; // secondary lines, empty lists
inline constexpr int kSmallFontSize = 12;  // captions, times, counts

} // namespace BLMetrics
