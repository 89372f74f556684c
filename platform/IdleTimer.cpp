/*
 * Records the idle-timer flag in one atomic bool: setDisabled() stores it and isDisabled() reads
 * it back, from any thread.
 */
#include "platform/IdleTimer.h"

#include <atomic>

namespace platform::IdleTimer {

namespace {

std::atomic<bool> g_disabled{false};

} // namespace

void setDisabled(bool disabled)
{
    g_disabled = disabled;
}

bool isDisabled()
{
    return g_disabled;
}

} // namespace platform::IdleTimer
