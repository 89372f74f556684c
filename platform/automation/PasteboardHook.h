#pragma once
// The pasteboard as the automation channel reads it:
//
//   {"cmd": "hook", "name": "pasteboard"}  ->  {"string": "A7K2"}
//
// It only reads: what lands there comes from the client's own copying.
namespace platform {

class PasteboardHook {
public:
    static void install();
};

} // namespace platform
