#pragma once
// The close button of a page presented from the tab bar's centre button:
// 44 x 44 points at the top right, under the status bar; its tap dismisses
// the presented stack with everything pushed on it.
class BLViewController;

namespace platform {
class Button;
}

namespace BLPresentedPage {

// The button, named "closeButton"; the page's view owns it.
platform::Button* addCloseButton(BLViewController* page);

} // namespace BLPresentedPage
