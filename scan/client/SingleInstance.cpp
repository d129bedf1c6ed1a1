#include "SingleInstance.h"

#include "LockHolder.h"
#include "SharedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int already_running(const char *path, std::string *why, LockHolder *holder)
{
    // Made by the install, root's and open to every user; whoever's it is,
    // it is never opened through a link or a second name.
    const int fd = helper::open_shared_file(path, O_RDWR, helper::SharedCreate::IfMissing, why);
    if (fd < 0)
        return -1;
    if (lockfile(fd) < 0) {
        const int error = errno;
        const bool held = error == EACCES || error == EAGAIN;
        if (held && holder)
            *holder = LockHolder::of(fd);
        close(fd);
        if (held)
            return 1;
        if (why)
            *why = std::strerror(error);
        return -1;
    }
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%ld", static_cast<long>(getpid()));
    if (ftruncate(fd, 0) < 0 || write(fd, text, static_cast<size_t>(length) + 1) != length + 1)
        std::perror("scanApp: pid file");
    // The descriptor stays open: the lock lasts as long as the process.
    return 0;
}
