// Takes the single-instance lock on argv[1] the way scanApp does, prints
// "running" or "holding", and when holding waits until stdin closes. With
// "record" as argv[2] it instead opens the file read-only and takes a shared
// record lock (fcntl F_SETLK), as any user who can read the file can; with
// "lockf" it opens it for writing and takes lockf's write lock, as any user
// can on the 0666 file; with "flock" it opens it read-only and takes flock's
// write lock, which never stops scanApp's lock (nor is stopped by it).
#include "SingleInstance.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

bool holdRecordLock(const char *path)
{
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) {
        std::perror("cannot take the record lock");
        return false;
    }
    return true;
}

bool holdLockf(const char *path)
{
    const int fd = open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || lockf(fd, F_TLOCK, 0) != 0) {
        std::perror("cannot take the lockf lock");
        return false;
    }
    return true;
}

bool holdFlock(const char *path)
{
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        std::perror("cannot take the flock");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3)
        return 2;
    if (argc == 3) {
        const bool held = std::strcmp(argv[2], "record") == 0  ? holdRecordLock(argv[1])
                          : std::strcmp(argv[2], "lockf") == 0 ? holdLockf(argv[1])
                          : std::strcmp(argv[2], "flock") == 0 ? holdFlock(argv[1])
                                                               : false;
        if (!held)
            return 1;
    } else {
        std::string why;
        const int running = already_running(argv[1], &why);
        if (running < 0) {
            std::fprintf(stderr, "cannot take the lock: %s\n", why.c_str());
            return 1;
        }
        if (running) {
            std::puts("running");
            return 0;
        }
    }
    std::puts("holding");
    std::fflush(stdout);
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
    return 0;
}
