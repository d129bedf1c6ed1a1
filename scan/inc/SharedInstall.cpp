#include "SharedInstall.h"

#include "SharedFile.h"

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

bool install_shared_folder(const std::string &path, std::string *why)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(-1, nullptr, why);
    // By descriptor: a link planted at the name is never followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(-1, errno == ELOOP || errno == ENOTDIR ? "not a folder (a link or a file)" : nullptr, why);
    return make_shared(fd, 01777, why);
}

bool install_shared_file(const std::string &path, std::string *why)
{
    const int fd = open_shared_file(path.c_str(), O_RDONLY, SharedCreate::IfMissing, why);
    return fd >= 0 && make_shared(fd, 0666, why);
}

} // namespace helper
