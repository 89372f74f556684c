/*
 * Turns a requested state into the window reports Application acts on, passing the key window so
 * each report passes its key-window check.
 */
#include "platform/ui/ApplicationState.h"

#include "platform/ui/Window.h"

namespace platform {

void setApplicationState(Application::State state)
{
    Application& application = Application::shared();
    Window* key = application.keyWindow();
    switch (state) {
    case Application::State::Active:
        application.windowActivated(key);
        break;
    case Application::State::Inactive:
        // The state passes through active first, posting will-enter-foreground and
        // did-become-active, and only then will-resign-active.
        if (application.applicationState() == Application::State::Background)
            application.windowActivated(key); // back through the foreground
        application.windowDeactivated(key);
        break;
    case Application::State::Background:
        application.windowWentAway(key);
        break;
    }
}

} // namespace platform
