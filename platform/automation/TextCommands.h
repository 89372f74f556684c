#pragma once
// The commands of the keyboard and the scroll position: type, key, scroll.
// Typing goes through a field's own editing calls, so its delegate's
// "should change" hook is asked as it is for a user's keystrokes.
namespace platform {

class AutomationRequest;

class TextCommands {
public:
    static void type(const AutomationRequest& request);
    static void key(const AutomationRequest& request);
    static void scroll(const AutomationRequest& request);
};

} // namespace platform
