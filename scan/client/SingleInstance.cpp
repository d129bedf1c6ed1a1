#include "SingleInstance.h"

#include "LockHolder.h"
#include "ProcessNames.h"
#include "SharedFile.h"
#include "VonuPaths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What counts as a scanning application here: this program and the
// installed one.
QStringList scanApps()
{
    return instancePrograms(VonuPaths::path(QStringLiteral("bin/scanApp")));
}

// A pid file refused for use (a second name) that another process holds
// the lock on: that process runs, and no repair of the name can act before
// it ends, so it is named instead. Read-only is enough to ask.
bool lockedByAnother(const char *path, LockHolder *holder)
{
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    struct flock probe;
    std::memset(&probe, 0, sizeof probe);
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool locked = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fcntl(fd, F_OFD_GETLK, &probe) == 0
                        && probe.l_type != F_UNLCK;
    if (locked && holder)
        *holder = LockHolder::of(fd, scanApps());
    ::close(fd);
    return locked;
}

} // namespace

int already_running(const char *path, std::string *why, LockHolder *holder)
{
    // Made by the install, root's and open to every user; whoever's it is,
    // it is never opened through a link or a second name.
    const int fd = helper::open_shared_file(path, O_RDWR, helper::SharedCreate::IfMissing, why);
    if (fd < 0)
        return lockedByAnother(path, holder) ? 1 : -1;
    if (lockfile(fd) < 0) {
        const int error = errno;
        const bool held = error == EACCES || error == EAGAIN;
        if (held && holder)
            *holder = LockHolder::of(fd, scanApps());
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
