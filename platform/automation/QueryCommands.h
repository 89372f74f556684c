#pragma once
// The commands that read the screen and change nothing: top, get, rows,
// alert, toasts.
namespace platform {

class AutomationRequest;

class QueryCommands {
public:
    static void top(const AutomationRequest& request);
    static void get(const AutomationRequest& request);
    static void rows(const AutomationRequest& request);
    static void alert(const AutomationRequest& request);
    static void toasts(const AutomationRequest& request);
};

} // namespace platform
