#pragma once
// The commands about the application rather than one widget: state, grab,
// hook, quit.
namespace platform {

class AutomationRequest;

class AppCommands {
public:
    static void state(const AutomationRequest& request);
    static void grab(const AutomationRequest& request);
    static void hook(const AutomationRequest& request);
    static void quit(const AutomationRequest& request);
};

} // namespace platform
