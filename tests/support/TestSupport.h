#pragma once
// Small helpers shared by the tests.
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QProcess;

namespace bltest {

// Runs the Qt event loop until the predicate holds or the time-out passes;
// returns the predicate's last value. For waits on real I/O only: timers of
// the system are driven through the injected scheduler instead.
bool waitUntil(const std::function<bool()>& predicate,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Lets queued events run once (main-queue posts, deferred deletes).
void processEvents();

// Stops a child process the test started, and only that one: SIGTERM,
// then SIGKILL when it has not ended within the time. True when it ended
// on SIGTERM (or had ended already).
bool stopProcess(QProcess& process, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Waits for a child process the test started to end; its exit code, or
// nothing when it did not end in time or crashed.
std::optional<int> waitForExitCode(QProcess& process, std::chrono::milliseconds timeout);

// The call stacks of every thread of a running process, read with gdb, for
// the failure message of a child that stopped answering; a line saying why
// when gdb is missing or cannot attach.
QString threadStacks(qint64 pid);

// The source folder and the build folder, as CTest passes them.
QString sourceDir();
QString binaryDir();

} // namespace bltest
