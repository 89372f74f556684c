#pragma once
// The phone screens the layouts are drawn for, known by their height in
// points: 480 and 568 (both 320 wide), 667 (375 wide) and 736 (414 wide).
// A layout that differs by screen asks here rather than comparing heights
// of its own:
//
//   if (BLScreenSize::current() == BLScreenSize::Kind::H568) ...
//   const double margin = BLScreenSize::isShort(BLScreenSize::kindOf(height)) ? 10 : 15;
//
// Main thread (the main screen's bounds).
namespace BLScreenSize {

enum class Kind { H480, H568, H667, H736 };

// The screen of that height; any other height counts as the 667 one, whose
// layout is every screen's default.
Kind kindOf(double height);
// The main screen's.
Kind current();

// The two short screens, 480 and 568.
bool isShort(Kind kind);
bool isShort();

} // namespace BLScreenSize
