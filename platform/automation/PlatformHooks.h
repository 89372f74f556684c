#pragma once
// The hooks of the platform's own stand-ins, offered once the channel
// listens:
//
//   {"cmd": "hook", "name": "imagePicker", "args": {"color": "#3c9", "size": 240}}
//   {"cmd": "hook", "name": "imagePicker", "args": {"path": "avatar.png"}}
//   {"cmd": "hook", "name": "imagePicker", "args": {"cancel": true}}
//
// "imagePicker" decides what the image picker's next showings pick, in
// place of the album's file dialog: a square of one colour, a picture file
// inside the profile folder, or a cancel. It holds until the next call.
namespace platform {

class PlatformHooks {
public:
    static void install();
};

} // namespace platform
