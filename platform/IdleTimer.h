#pragma once
// The phone's idle timer: while it is disabled the screen does not lock.
// Here a recorded flag, which screens set and tests read. Main thread.
namespace platform::IdleTimer {

void setDisabled(bool disabled);
bool isDisabled();

} // namespace platform::IdleTimer
