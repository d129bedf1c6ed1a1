#pragma once

#include "SystemUser.h"

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// Runs step in a child process as user (no supplementary groups) and gives
// its result (0..254), or -1 when the child could not become the user or
// did not end normally. For short steps of plain system calls: the child
// leaves with _exit and never returns into the test.
inline int runAsUser(const SystemUser &user, const std::function<int()> &step)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (!becomeUser(user))
            ::_exit(255);
        ::_exit(step() & 0xff);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}
