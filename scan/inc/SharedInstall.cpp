#include "SharedInstall.h"

#include "ReplacingFile.h"
#include "SharedFile.h"
#include "utils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace helper {

const char *const kSharedFileNames[5] = {"auth", "scanApp.conf", "scanAppLog.log", "vonudaemon.pid",
                                         "vonuLogDaemon.pid"};

namespace {

bool fail(int fd, const char *reason, std::string *why)
{
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (why)
        *why = reason ? reason : std::strerror(error);
    return false;
}

// Root hands what another user left to root; mode after owner, since
// fchown may clear mode bits.
bool make_shared(int fd, mode_t mode, std::string *why)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return fail(fd, nullptr, why);
    if (::geteuid() == 0 && (info.st_uid != 0 || info.st_gid != 0) && ::fchown(fd, 0, 0) != 0)
        return fail(fd, nullptr, why);
    if (::fchmod(fd, mode) != 0)
        return fail(fd, nullptr, why);
    return ::close(fd) == 0 || fail(-1, nullptr, why);
}

} // namespace

bool held_by_root(const std::string &path, std::string *folder, std::string *why)
{
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) {
            *folder = path;
            return fail(-1, nullptr, why);
        }
        absolute = std::string(cwd) + "/" + path;
    }
    // The folders that hold path: every name but the last.
    std::vector<std::string> names;
    std::string name;
    for (const char c : absolute) {
        if (c != '/') {
            name += c;
        } else if (!name.empty()) {
            names.push_back(name);
            name.clear();
        }
    }
    if (!name.empty())
        names.push_back(name);
    if (!names.empty())
        names.pop_back();
    *folder = "/";
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0;; ++i) {
        if (fd < 0)
            return fail(-1, errno == ELOOP || errno == ENOTDIR ? "a link or not a folder" : nullptr, why);
        struct stat info;
        if (::fstat(fd, &info) != 0)
            return fail(fd, nullptr, why);
        if (info.st_uid != 0)
            return fail(fd, "not root's", why);
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
            return fail(fd, "writable by others without the sticky bit", why);
        if (i == names.size())
            break;
        if (names[i] == "..") {
            errno = EINVAL;
            return fail(fd, "\"..\" in the path", why);
        }
        *folder += (i == 0 ? "" : "/") + names[i];
        const int next = ::openat(fd, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        const int error = errno;
        ::close(fd);
        if (next < 0 && error == ENOENT)
            return true;
        errno = error;
        fd = next;
    }
    ::close(fd);
    return true;
}

bool install_shared_folder(const std::string &path, std::string *why,
                           const std::function<bool(int folder)> &beforeOpening)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(-1, nullptr, why);
    // By descriptor: a link planted at the name is never followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(-1, errno == ELOOP || errno == ENOTDIR ? "not a folder (a link or a file)" : nullptr, why);
    if (beforeOpening && !beforeOpening(fd))
        return fail(fd, "a name in it could not be claimed", why);
    return make_shared(fd, 01777, why);
}

bool claim_install_name(int folder, const char *name, bool isFolder, std::string *why)
{
    const int never = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = -1;
    if (isFolder) {
        if (::mkdirat(folder, name, 0755) != 0 && errno != EEXIST)
            return fail(-1, nullptr, why);
        fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | never);
    } else {
        fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | never, 0644);
        if (fd < 0 && errno == EEXIST)
            fd = ::openat(folder, name, O_RDONLY | never);
    }
    if (fd < 0)
        return fail(-1, errno == ELOOP || errno == ENOTDIR ? "a link or not a folder" : nullptr, why);
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return fail(fd, nullptr, why);
    if (isFolder != S_ISDIR(info.st_mode) || (!isFolder && !S_ISREG(info.st_mode)))
        return fail(fd, isFolder ? "not a folder" : "not a regular file", why);
    if (!isFolder && info.st_nlink != 1)
        return fail(fd, "the file has another name (hard link)", why);
    if (info.st_uid != ::geteuid())
        return fail(fd, "another user's", why);
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return fail(fd, "writable by others", why);
    return ::close(fd) == 0 || fail(-1, nullptr, why);
}

const char kLockFileName[] = "vonudaemon.pid";

bool repair_shared_file(const std::string &path, std::string *why)
{
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string in = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int folder = ::open(in.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return fail(-1, nullptr, why);
    struct stat info;
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? ::close(folder) == 0 : fail(folder, nullptr, why);
    if (S_ISREG(info.st_mode) && info.st_nlink == 1)
        return ::close(folder) == 0;

    const bool lockFile = name == kLockFileName;
    // A file others could not read stays unread: its bytes would be theirs.
    const bool copy = S_ISREG(info.st_mode) && (info.st_mode & S_IROTH) != 0;
    int old = -1;
    if (S_ISREG(info.st_mode) && (lockFile || copy)) {
        old = ::openat(folder, name.c_str(), (lockFile ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat opened;
        if (old < 0 || ::fstat(old, &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino) {
            if (old >= 0)
                ::close(old);
            errno = EBUSY;
            return fail(folder, "it changed meanwhile", why);
        }
        // A running instance holds it: replacing the file would let a
        // second one start.
        if (lockFile && lockfile(old) != 0) {
            ::close(old);
            ::close(folder);
            errno = EAGAIN;
            return fail(-1, "a running scanning application holds its lock", why);
        }
    }
    bool ok = true;
    const char *reason = nullptr;
    if (S_ISDIR(info.st_mode) && !remove_folder_at(folder, name.c_str())) {
        ok = false;
        reason = "a folder that cannot be removed";
    }
    ::close(folder);

    ReplacingFile file(path);
    ok = ok && file.open() && ::fchmod(file.fd(), 0666) == 0;
    std::size_t copied = 0;
    char block[65536];
    while (ok && copy && copied < kRepairCopyLimit) {
        const ssize_t got = ::read(old, block, std::min(sizeof block, kRepairCopyLimit - copied));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = file.write(block, std::size_t(got));
        copied += std::size_t(got);
    }
    // The new one is locked before the old lock goes.
    int held = -1;
    if (ok && lockFile) {
        ok = lockfile(file.fd()) == 0 && (held = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0)) >= 0;
    }
    ok = ok && file.commit();
    const int error = errno;
    if (old >= 0)
        ::close(old);
    if (held >= 0)
        ::close(held);
    errno = error;
    return ok || fail(-1, reason, why);
}

bool install_shared_file(const std::string &path, std::string *why)
{
    if (::geteuid() == 0 && !repair_shared_file(path, why))
        return false;
    const int fd = open_shared_file(path.c_str(), O_RDONLY, SharedCreate::IfMissing, why);
    return fd >= 0 && make_shared(fd, 0666, why);
}

} // namespace helper
