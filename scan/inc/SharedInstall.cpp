#include "SharedInstall.h"

#include "SharedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
