#pragma once

#include "SystemUser.h"

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// A child of this test process, so it runs this process's own program. It
// becomes user when one is given (without supplementary groups), runs
// prepare (a bool function made of plain system calls only: the test has
// threads), and waits until it is killed. Returns its pid once it is ready,
// -1 when it could not get there.
template <typename Prepare>
pid_t startWaitingChild(const SystemUser *user, Prepare prepare)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        if (user && !becomeUser(*user))
            _exit(1);
        const char done = 'x';
        if (!prepare() || ::write(ready[1], &done, 1) != 1)
            _exit(2);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    const bool started = pid > 0 && ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    if (pid > 0 && !started) {
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// Ends such a child and reaps it.
inline void endWaitingChild(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}
