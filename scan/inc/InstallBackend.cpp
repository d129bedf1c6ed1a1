#include "InstallBackend.h"

#include "SharedInstall.h"
#include "utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace helper {

const char kBackendName[] = "sane-vonu-m9t4.so";
const char kBackendFolderName[] = "sane-vonu-m9t4.d";
const char kStandinMark[] = "VONU_STANDIN_SCRIPT";

namespace {

const char kConfName[] = "test.conf";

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

std::string kindOf(const struct stat &info)
{
    if (S_ISLNK(info.st_mode))
        return "a link";
    if (S_ISDIR(info.st_mode))
        return "a folder";
    if (S_ISFIFO(info.st_mode))
        return "a FIFO";
    if (S_ISREG(info.st_mode))
        return info.st_nlink == 1 ? "a file" : "a file with another name";
    return "an entry";
}

bool copyBytes(int from, int to)
{
    if (::lseek(from, 0, SEEK_SET) != 0)
        return false;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(from, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        if (!write_all(to, block, size_t(got)))
            return false;
    }
}

// Whether the bytes of fd hold the stand-in's mark.
bool holdsMark(int fd)
{
    const size_t markSize = sizeof kStandinMark - 1;
    std::vector<char> window;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        window.insert(window.end(), block, block + got);
        const auto at = std::search(window.begin(), window.end(), kStandinMark, kStandinMark + markSize);
        if (at != window.end())
            return true;
        // Keep what could start a mark that the next block completes.
        if (window.size() >= markSize)
            window.erase(window.begin(), window.end() - long(markSize - 1));
    }
}

// A backend someone installed on purpose: this user's regular file with one
// name, writable by nobody else, with bytes, that is not our stand-in.
bool isRealBackend(int folder)
{
    const int fd = ::openat(folder, kBackendName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    const bool real = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
                      && info.st_nlink == 1 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 && info.st_size > 0
                      && !holdsMark(fd);
    ::close(fd);
    return real;
}

// Opens the folder name in folder (missing: made 0755) into *fd when it is
// this user's, a folder, not a link and writable by nobody else; false with
// the reason otherwise.
bool openOwnFolder(int folder, const char *name, int *fd, const UserName &userName, std::string *why)
{
    const bool made = ::mkdirat(folder, name, 0755) == 0;
    *fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (*fd < 0)
        return fail(-1, errno == ELOOP || errno == ENOTDIR ? "a link or not a folder" : nullptr, why);
    struct stat info;
    std::string reason;
    if (::fstat(*fd, &info) != 0)
        reason = std::strerror(errno);
    else if (info.st_uid != ::geteuid())
        reason = "a folder of the user " + userName(info.st_uid) + ". Remove it, then install again";
    else if (made && ::fchmod(*fd, 0755) != 0)
        reason = std::strerror(errno);
    else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !made)
        reason = "writable by others";
    if (reason.empty())
        return true;
    ::close(*fd);
    *fd = -1;
    *why = reason;
    return false;
}

} // namespace

bool place_file_at(int folder, const char *name, int source, mode_t mode, ReplacedEntry *replaced,
                   std::string *why)
{
    *replaced = ReplacedEntry();
    std::string fresh;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        // Hidden and unguessable.
        if (!fresh_name(std::string(".") + name + ".new-", 12, &fresh))
            return fail(-1, nullptr, why);
        fd = ::openat(folder, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return fail(-1, nullptr, why);
    }
    if (fd < 0)
        return fail(-1, "no fresh name could be made", why);
    bool ok = copyBytes(source, fd) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // The hidden file is ours in a sticky folder: nobody else can put
    // anything under its name, so it can go by name.
    const auto discard = [&](const char *reason) {
        const int error = errno;
        ::unlinkat(folder, fresh.c_str(), 0);
        errno = error;
        return fail(-1, reason, why);
    };
    if (!ok)
        return discard(nullptr);
    // A folder cannot be renamed over; one made again meanwhile is tried
    // a few times.
    for (int tries = 0;; ++tries) {
        struct stat info;
        const bool there = ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (there && info.st_uid != ::geteuid())
            *replaced = ReplacedEntry{true, kindOf(info), info.st_uid};
        if (there && S_ISDIR(info.st_mode) && !remove_folder_at(folder, name) && errno != ENOENT)
            return discard(("a folder that cannot be removed (" + std::string(std::strerror(errno)) + ")").c_str());
        if (::renameat(folder, fresh.c_str(), folder, name) == 0)
            return true;
        if ((errno != EISDIR && errno != ENOTEMPTY && errno != EEXIST) || tries == 3)
            return discard(nullptr);
    }
}

int install_backend(const std::string &scan, const std::string &backend, const std::string &conf,
                    const UserName &userName)
{
    int status = 0;
    const auto refuse = [&status](const std::string &path, const std::string &why) {
        std::fprintf(stderr, "refused: %s: %s\n", path.c_str(), why.c_str());
        status = 1;
    };
    const std::string backendPath = scan + '/' + kBackendName;
    const std::string confFolder = scan + '/' + kBackendFolderName;
    const std::string confPath = confFolder + '/' + kConfName;
    const auto skipBoth = [&](const std::string &folder, const std::string &why) {
        for (const std::string &path : {backendPath, confPath})
            refuse(path, "not installed, since " + folder + " is refused: " + why);
        return status;
    };

    std::string why;
    std::string folder;
    if (::geteuid() == 0 && !held_by_root(scan, &folder, &why))
        return skipBoth(folder, why);
    const int scanFd = ::open(scan.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (scanFd < 0)
        return skipBoth(scan, errno == ELOOP || errno == ENOTDIR ? "a link or not a folder" : std::strerror(errno));
    struct stat info;
    std::string reason;
    if (::fstat(scanFd, &info) != 0)
        reason = std::strerror(errno);
    else if (info.st_uid != ::geteuid())
        reason = "a folder of the user " + userName(info.st_uid);
    else if ((info.st_mode & 07777) != 01777)
        reason = "not mode 1777 as the install makes it";
    if (!reason.empty()) {
        ::close(scanFd);
        return skipBoth(scan, reason);
    }

    const auto place = [&](int in, const char *name, const std::string &path, const std::string &from, mode_t mode) {
        const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat built;
        if (source < 0 || ::fstat(source, &built) != 0 || !S_ISREG(built.st_mode)) {
            refuse(path, from + " cannot be read: " + std::strerror(source < 0 ? errno : EINVAL));
            if (source >= 0)
                ::close(source);
            return;
        }
        ReplacedEntry replaced;
        if (place_file_at(in, name, source, mode, &replaced, &why)) {
            if (replaced.other) {
                std::printf("-- Replaced %s of the user %s at %s\n", replaced.kind.c_str(),
                            userName(replaced.owner).c_str(), path.c_str());
            }
            std::printf("-- Installing: %s\n", path.c_str());
        } else if (replaced.other) {
            refuse(path, why + ". It is " + replaced.kind + " of the user " + userName(replaced.owner)
                             + ". Remove it, then install again");
        } else {
            refuse(path, why);
        }
        ::close(source);
    };

    if (isRealBackend(scanFd))
        std::printf("-- Keeping the installed scanner backend %s\n", backendPath.c_str());
    else
        place(scanFd, kBackendName, backendPath, backend, 0755);

    int confFd = -1;
    if (!openOwnFolder(scanFd, kBackendFolderName, &confFd, userName, &why)) {
        refuse(confPath, "not installed, since " + confFolder + " is refused: " + why);
    } else {
        place(confFd, kConfName, confPath, conf, 0644);
        ::close(confFd);
    }
    ::close(scanFd);
    std::fflush(stdout);
    return status;
}

} // namespace helper
