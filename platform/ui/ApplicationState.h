#pragma once
// Sets the application's state from outside the window system (tests, the
// automation channel), the way the phone moves it: the state passes
// through inactive on its way between active and background, and each
// change posts the application's notification for it. Main thread only.
#include "platform/ui/Application.h"

namespace platform {

void setApplicationState(Application::State state);

} // namespace platform
