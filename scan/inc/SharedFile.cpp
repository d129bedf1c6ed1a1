#include "SharedFile.h"

#include "utils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace helper {

namespace {

const int kAlways = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// fail() for open_shared_file: -1 with errno error.
int refuse(int fd, int error, const char *reason, std::string *why)
{
    errno = error;
    fail(fd, reason, why);
    return -1;
}

} // namespace

bool fail(int fd, const char *reason, std::string *why)
{
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (why)
        *why = reason ? reason : std::strerror(error);
    errno = error;
    return false;
}

bool copy_bytes(int from, int to, std::size_t limit)
{
    char block[65536];
    for (std::size_t copied = 0; copied < limit;) {
        const ssize_t got = ::read(from, block, std::min(sizeof block, limit - copied));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        if (!write_all(to, block, std::size_t(got)))
            return false;
        copied += std::size_t(got);
    }
    return true;
}

int open_shared_file(const char *path, int access, SharedCreate create, std::string *why)
{
    int fd = -1;
    // A file made by another user between the two opens is opened as
    // theirs; one removed meanwhile is made again.
    for (int round = 0; round < 3 && fd < 0; ++round) {
        fd = ::open(path, access | kAlways);
        if (fd >= 0 || errno != ENOENT || create == SharedCreate::No)
            break;
        fd = ::open(path, access | kAlways | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return refuse(-1, errno, nullptr, why);

    struct stat info;
    if (::fstat(fd, &info) != 0)
        return refuse(fd, errno, nullptr, why);
    if (!S_ISREG(info.st_mode))
        return refuse(fd, EINVAL, "not a regular file", why);
    // Another name for the file could be a file of somebody else's.
    if (info.st_nlink != 1)
        return refuse(fd, EMLINK, "the file has another name (hard link)", why);
    if (info.st_uid == ::geteuid() && (info.st_mode & 07777) != 0666)
        ::fchmod(fd, 0666);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace helper

// An open-file-description lock: a classic record lock would be dropped as
// soon as this process closes any other descriptor of the file, and the
// window opens the pid file again to make it writable for every user.
int lockfile(int fd)
{
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &lock);
}
