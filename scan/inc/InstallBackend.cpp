#include "InstallBackend.h"

#include "SharedFile.h"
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
const char kStandinMark[] = "VONU_STANDIN_SCRIPT";

namespace {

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

// A copy of source with mode, synced, under a fresh hidden name in folder
// (in *fresh): ours in a sticky folder, so it can go by that name.
bool write_hidden_copy(int folder, const char *name, int source, mode_t mode, std::string *fresh, std::string *why)
{
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        // Hidden and unguessable.
        if (!fresh_name(std::string(".") + name + ".new-", 12, fresh))
            return fail(-1, nullptr, why);
        fd = ::openat(folder, fresh->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return fail(-1, nullptr, why);
    }
    if (fd < 0)
        return fail(-1, "no fresh name could be made", why);
    bool ok = ::lseek(source, 0, SEEK_SET) == 0 && copy_bytes(source, fd) && ::fchmod(fd, mode) == 0
              && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        return true;
    fail(-1, nullptr, why);
    ::unlinkat(folder, fresh->c_str(), 0);
    return false;
}

// What the exchange took out of the name, now under the hidden name fresh:
// named when another user's, then put aside. Only that name is touched; a
// user who moved their entry away meanwhile left nothing to do.
void put_aside(int folder, const std::string &fresh, ReplacedEntry *replaced)
{
    struct stat info;
    if (::fstatat(folder, fresh.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (info.st_uid != ::geteuid())
        replaced->anotherUsers = true;
    replaced->kind = entry_kind(info);
    replaced->owner = info.st_uid;
    const bool gone = S_ISDIR(info.st_mode) ? remove_folder_at(folder, fresh.c_str())
                                             : ::unlinkat(folder, fresh.c_str(), 0) == 0;
    if (!gone && errno != ENOENT) {
        replaced->keptAs = fresh;
        replaced->whyKept = std::strerror(errno);
    }
}

// Where the file system cannot exchange: what stands at name is named and,
// a folder, moved aside first.
bool clear_name(int folder, const char *name, ReplacedEntry *replaced, std::string *why)
{
    struct stat info;
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return true;
    *replaced = ReplacedEntry{info.st_uid != ::geteuid(), entry_kind(info), info.st_uid, {}, {}};
    if (S_ISDIR(info.st_mode) && !remove_folder_at(folder, name) && errno != ENOENT)
        return fail(-1, "a folder that cannot be moved aside", why);
    return true;
}

// The file at fresh takes name. A user who keeps making a folder there
// loses it to the exchange; a plain rename only where nothing stood.
bool take_name(int folder, const std::string &fresh, const char *name, ReplacedEntry *replaced, std::string *why)
{
    bool exchange = true;
    for (int tries = 0; tries < 100; ++tries) {
        if (exchange && ::renameat2(folder, fresh.c_str(), folder, name, RENAME_EXCHANGE) == 0) {
            put_aside(folder, fresh, replaced);
            return true;
        }
        if (exchange && (errno == EINVAL || errno == ENOSYS))
            exchange = false;
        else if (exchange && errno != ENOENT)
            return fail(-1, nullptr, why);
        if (!exchange && !clear_name(folder, name, replaced, why))
            return false;
        if (::renameat(folder, fresh.c_str(), folder, name) == 0)
            return true;
        if (errno != EISDIR && errno != ENOTEMPTY && errno != EEXIST)
            return fail(-1, nullptr, why);
    }
    errno = EAGAIN;
    return fail(-1, "the name kept changing", why);
}

// scan/ open, when it is as the install left it: this user's, 1777, and
// (as root) held by root from /. -1 with the folder refused and why.
int open_installed_scan(const std::string &scan, const UserName &userName, std::string *refused, std::string *why)
{
    if (::geteuid() == 0 && !held_by_root(scan, refused, why))
        return -1;
    *refused = scan;
    const int fd = ::open(scan.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        fail(fd, errno == ELOOP || errno == ENOTDIR ? "a link or not a folder" : nullptr, why);
        return -1;
    }
    if (info.st_uid != ::geteuid())
        *why = "a folder of the user " + userName(info.st_uid);
    else if ((info.st_mode & 07777) != 01777)
        *why = "not mode 1777 as the install makes it";
    else
        return fd;
    ::close(fd);
    return -1;
}

// The built backend placed at path in scan/; what is printed about it.
bool place_backend(int scanFd, const std::string &path, const std::string &built, const UserName &userName,
                   std::string *why)
{
    const int source = ::open(built.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (source < 0 || ::fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
        *why = built + " cannot be read: " + std::strerror(source < 0 ? errno : EINVAL);
        if (source >= 0)
            ::close(source);
        return false;
    }
    ReplacedEntry replaced;
    const bool placed = place_file_at(scanFd, kBackendName, source, 0755, &replaced, why);
    ::close(source);
    if (!placed) {
        *why += whose_entry(scanFd, kBackendName, true, userName);
        return false;
    }
    if (replaced.anotherUsers) {
        std::printf("-- Replaced %s of the user %s at %s\n", replaced.kind.c_str(), userName(replaced.owner).c_str(),
                    path.c_str());
    }
    if (!replaced.keptAs.empty()) {
        std::printf("-- Left %s of the user %s that stood at %s in %s/%s: %s\n", replaced.kind.c_str(),
                    userName(replaced.owner).c_str(), path.c_str(), path.substr(0, path.rfind('/')).c_str(),
                    replaced.keptAs.c_str(), replaced.whyKept.c_str());
    }
    std::printf("-- Installing: %s\n", path.c_str());
    return true;
}

} // namespace

bool place_file_at(int folder, const char *name, int source, mode_t mode, ReplacedEntry *replaced,
                   std::string *why)
{
    *replaced = ReplacedEntry();
    std::string fresh;
    if (!write_hidden_copy(folder, name, source, mode, &fresh, why))
        return false;
    if (take_name(folder, fresh, name, replaced, why))
        return true;
    const int error = errno;
    ::unlinkat(folder, fresh.c_str(), 0);
    errno = error;
    return false;
}

int install_backend(const std::string &scan, const std::string &backend, const UserName &userName)
{
    const std::string path = scan + '/' + kBackendName;
    std::string why;
    std::string refused;
    const int scanFd = open_installed_scan(scan, userName, &refused, &why);
    if (scanFd < 0) {
        std::fprintf(stderr, "refused: %s: not installed, since %s is refused: %s\n", path.c_str(), refused.c_str(),
                     why.c_str());
        return 1;
    }
    int status = 0;
    if (isRealBackend(scanFd)) {
        std::printf("-- Keeping the installed scanner backend %s\n", path.c_str());
    } else if (!place_backend(scanFd, path, backend, userName, &why)) {
        std::fprintf(stderr, "refused: %s: %s\n", path.c_str(), why.c_str());
        status = 1;
    }
    ::close(scanFd);
    std::fflush(stdout);
    return status;
}

} // namespace helper
