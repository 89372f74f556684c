#pragma once
// The service's child processes (ffmpeg) end with it, however it ends: the
// kernel kills a child whose parent is gone (PR_SET_PDEATHSIG), also after
// a SIGKILL, when no destructor of ours runs. A clean stop kills and waits
// for them in their owners' destructors.
//
//     QProcess process;
//     endWithService(process); // before start()
//     process.start(...);
//
// Set in the child between fork and exec; the signal fires when the thread
// that started the child ends, so start children from the main thread.
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace devserver {

inline void endWithService(QProcess& process)
{
    const pid_t service = ::getpid();
    process.setChildProcessModifier([service] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The service may have ended before the line above took effect.
        if (::getppid() != service)
            ::_exit(127);
    });
}

} // namespace devserver
