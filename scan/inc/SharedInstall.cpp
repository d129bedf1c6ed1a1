#include "SharedInstall.h"

#include "ReplacingFile.h"
#include "SharedFile.h"
#include "utils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace helper {

const char *const kSharedFileNames[5] = {"auth", "scanApp.conf", "scanAppLog.log", "vonudaemon.pid",
                                         "vonuLogDaemon.pid"};

namespace {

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

// The names of a path, "." left out.
std::vector<std::string> names_in(const std::string &path)
{
    std::vector<std::string> names;
    std::string name;
    for (const char c : path + "/") {
        if (c != '/') {
            name += c;
        } else if (!name.empty()) {
            if (name != ".")
                names.push_back(name);
            name.clear();
        }
    }
    return names;
}

// Why root may not act below the folder open at fd: not root's, or
// writable by others without the sticky bit; nullptr when it may.
const char *refusal_of_folder(int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return std::strerror(errno);
    if (info.st_uid != 0)
        return "not root's";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
        return "writable by others without the sticky bit";
    return nullptr;
}

const int kMaxLinks = 40;

// What the link of root's at name in the folder open at fd leads to, read
// from the link itself; the reason when the entry is not a folder, not a
// link, or a link of another user's.
const char *roots_link_at(int fd, const std::string &name, std::string *target)
{
    const int link = ::openat(fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (link < 0 || ::fstat(link, &info) != 0) {
        if (link >= 0)
            ::close(link);
        return std::strerror(errno);
    }
    const char *refusal = nullptr;
    char text[PATH_MAX];
    ssize_t length = 0;
    if (!S_ISLNK(info.st_mode)) {
        errno = ENOTDIR;
        refusal = "not a folder";
    } else if (info.st_uid != 0) {
        errno = ELOOP;
        refusal = "a link that is not root's";
    } else if ((length = ::readlinkat(link, "", text, sizeof text)) <= 0 || length == ssize_t(sizeof text)) {
        errno = length < 0 ? errno : ENAMETOOLONG;
        refusal = "a link that cannot be read";
    } else {
        target->assign(text, std::size_t(length));
    }
    const int error = errno;
    ::close(link);
    errno = error;
    return refusal;
}

// held_by_root's walk from / by descriptor: the folder open at m_fd,
// reached as m_at, and the names still to go, those a link of root's led
// to marked as such.
class RootWalk
{
public:
    explicit RootWalk(const std::string &absolute);
    ~RootWalk();
    RootWalk(const RootWalk &) = delete;
    RootWalk &operator=(const RootWalk &) = delete;

    // True when every folder on the way passed or one is still missing;
    // false with the folder or link in *folder and the reason in *why.
    bool run(std::string *folder, std::string *why);

private:
    enum class Entered { Folder, Missing, Refused };
    Entered enter(const std::string &name, const std::string &path, std::string *why);
    bool followLink(const std::string &name, std::string *why);
    void goUp();
    void restartAtRoot();

    int m_fd = -1;
    std::string m_at;
    std::deque<std::pair<std::string, bool>> m_pending;
    int m_links = 0;
};

RootWalk::RootWalk(const std::string &absolute)
{
    // The folders that hold the path: every name but the last.
    for (const std::string &name : names_in(absolute))
        m_pending.emplace_back(name, false);
    if (!m_pending.empty())
        m_pending.pop_back();
    restartAtRoot();
}

RootWalk::~RootWalk()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void RootWalk::restartAtRoot()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_at = "/";
}

bool RootWalk::run(std::string *folder, std::string *why)
{
    *folder = m_at;
    for (;;) {
        if (m_fd < 0)
            return fail(-1, errno == ENOTDIR ? "not a folder" : nullptr, why);
        if (const char *refusal = refusal_of_folder(m_fd)) {
            *folder = m_at;
            return fail(-1, refusal, why);
        }
        if (m_pending.empty())
            return true;
        const std::string name = m_pending.front().first;
        const bool fromLink = m_pending.front().second;
        m_pending.pop_front();
        if (name == "..") {
            if (!fromLink) {
                errno = EINVAL;
                return fail(-1, "\"..\" in the path", why);
            }
            goUp();
            *folder = m_at;
            continue;
        }
        *folder = (m_at == "/" ? m_at : m_at + "/") + name;
        const Entered entered = enter(name, *folder, why);
        if (entered != Entered::Folder)
            return entered == Entered::Missing;
    }
}

// Into the folder name, or along the link of root's at name. Missing when
// nothing stands there yet: root makes what is below.
RootWalk::Entered RootWalk::enter(const std::string &name, const std::string &path, std::string *why)
{
    const int next = ::openat(m_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    const int error = errno;
    if (next < 0 && (error == ELOOP || error == ENOTDIR))
        return followLink(name, why) ? Entered::Folder : Entered::Refused;
    if (next < 0 && error == ENOENT)
        return Entered::Missing;
    // A folder that cannot be opened is named by run's next round.
    ::close(m_fd);
    m_fd = next;
    m_at = path;
    errno = error;
    return Entered::Folder;
}

// A link of root's in a folder that passed is followed (/opt on another
// disk), its way walked by the same rule.
bool RootWalk::followLink(const std::string &name, std::string *why)
{
    std::string target;
    if (const char *refusal = roots_link_at(m_fd, name, &target))
        return fail(-1, refusal, why);
    if (++m_links > kMaxLinks) {
        errno = ELOOP;
        return fail(-1, "more than 40 links on the way", why);
    }
    const std::vector<std::string> onTheWay = names_in(target);
    for (auto it = onTheWay.rbegin(); it != onTheWay.rend(); ++it)
        m_pending.emplace_front(*it, true);
    if (target[0] == '/')
        restartAtRoot();
    return true;
}

// A link's way up: the folder above the one reached, which the same rule
// then judges.
void RootWalk::goUp()
{
    const int up = ::openat(m_fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = errno;
    ::close(m_fd);
    m_fd = up;
    errno = error;
    m_at = m_at.substr(0, std::max<std::size_t>(m_at.rfind('/'), 1));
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
    return RootWalk(absolute).run(folder, why);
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

const char kLockFileName[] = "vonudaemon.pid";

namespace {

// The regular file found at name (info) opened again, for its bytes or,
// the pid file, its lock: -1 with errno EBUSY when another entry stands
// there now, and EAGAIN while another process holds the pid file's lock (a
// running instance: replacing the file would let a second one start), the
// reason in *reason.
int open_replaced(int folder, const std::string &name, const struct stat &info, bool lockFile, const char **reason)
{
    const int old = ::openat(folder, name.c_str(), (lockFile ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat opened;
    if (old < 0 || ::fstat(old, &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino) {
        if (old >= 0)
            ::close(old);
        errno = EBUSY;
        *reason = "it changed meanwhile";
        return -1;
    }
    if (lockFile && lockfile(old) != 0) {
        ::close(old);
        errno = EAGAIN;
        *reason = "another process holds its lock";
        return -1;
    }
    return old;
}

// The new file renamed over path: mode 0666, the bytes of copyFrom when it
// is open. With newLock (the pid file) it is locked before the rename, and
// *newLock keeps that lock for the caller to let go once the old one went.
bool write_replacement(const std::string &path, int copyFrom, int *newLock)
{
    ReplacingFile file(path);
    if (!file.open() || ::fchmod(file.fd(), 0666) != 0)
        return false;
    if (copyFrom >= 0 && !copy_bytes(copyFrom, file.fd(), kRepairCopyLimit))
        return false;
    if (newLock && (lockfile(file.fd()) != 0 || (*newLock = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0)) < 0))
        return false;
    return file.commit();
}

} // namespace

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
    const char *reason = nullptr;
    int old = -1;
    if (S_ISREG(info.st_mode) && (lockFile || copy)) {
        old = open_replaced(folder, name, info, lockFile, &reason);
        if (old < 0)
            return fail(folder, reason, why);
    }
    bool ok = true;
    if (S_ISDIR(info.st_mode) && !remove_folder_at(folder, name.c_str())) {
        ok = false;
        reason = errno == EXDEV ? "another file system is mounted there" : "a folder that cannot be moved aside";
    }
    ::close(folder);
    int newLock = -1;
    ok = ok && write_replacement(path, copy ? old : -1, lockFile ? &newLock : nullptr);
    // The old lock goes only now, while the new file's is kept.
    const int error = errno;
    if (old >= 0)
        ::close(old);
    if (newLock >= 0)
        ::close(newLock);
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

namespace helper {

std::string entry_kind(const struct stat &info)
{
    if (S_ISLNK(info.st_mode))
        return "a link";
    if (S_ISDIR(info.st_mode))
        return "a folder";
    if (S_ISFIFO(info.st_mode))
        return "a FIFO";
    if (!S_ISREG(info.st_mode))
        return "a special file";
    return info.st_nlink == 1 ? "a file" : "a file with a second name";
}

namespace {

// What the administrator does about what keeps the entry at name where it
// is; empty when nothing is found.
std::string move_remedy(int folder, const char *name)
{
    std::string where;
    switch (what_blocks_move(folder, name, &where)) {
    case MoveBlock::None:
        break;
    case MoveBlock::Mount:
        return "Another file system is mounted at " + where + ": umount " + where + ", then install again";
    case MoveBlock::ReadOnlyFileSystem:
        return "The file system of " + where + " is mounted read-only, so nothing in it can change until it is "
               "mounted read-write; then install again";
    case MoveBlock::Immutable:
        return where + " has the immutable flag: chattr -i " + where + ", then install again";
    case MoveBlock::AppendOnly:
        return where + " has the append-only flag: chattr -a " + where + ", then install again";
    case MoveBlock::ImmutableAppendOnly:
        return where + " has the immutable and append-only flags: chattr -i -a " + where + ", then install again";
    }
    return std::string();
}

} // namespace

std::string whose_entry(int folder, const char *name, bool moveTried, const UserName &userName)
{
    struct stat info;
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::string();
    const std::string entry = ". It is " + entry_kind(info) + " of the user " + userName(info.st_uid);
    std::string remedy = move_remedy(folder, name);
    if (remedy.empty() && !moveTried)
        remedy = "Remove it, then install again";
    return remedy.empty() ? entry : entry + ". " + remedy;
}

} // namespace helper
