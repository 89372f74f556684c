#pragma once
// The photo picker on screen, driven as a finger would:
//
//   {"cmd": "hook", "name": "photoPicker", "args": {"tick": [0, 2]}}
//       ->  {"count": 3, "ticked": [0, 2]}
//   {"cmd": "hook", "name": "photoPicker", "args": {"confirm": true}}
//
// "tick" taps the thumbnails of those album indexes (a ticked one is
// unticked; past the maximum the picker refuses), "confirm" taps the
// confirm button. Without a picker on screen the hook fails.
namespace platform {

class PhotoPickerHook {
public:
    static void install();
};

} // namespace platform
