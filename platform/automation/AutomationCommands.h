#pragma once
// The automation channel's commands by name.
#include <QStringList>

namespace platform {

class AutomationRequest;

class AutomationCommands {
public:
    // Runs the request's command, which answers it now or later; an
    // unknown command fails at once.
    static void run(const AutomationRequest& request);
    // Sorted.
    static QStringList names();
};

} // namespace platform
