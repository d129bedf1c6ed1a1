#include "utils.h"

#include <cassert>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <libgen.h>
#include <linux/fs.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace helper {

namespace {

bool directory_exists(const std::string &path)
{
    DIR *d = opendir(path.c_str());
    if (!d)
        return false;
    closedir(d);
    return true;
}

std::string base_name(const char *path)
{
    std::vector<char> copy(path, path + std::strlen(path) + 1);
    return basename(copy.data());
}

// Hidden, so that nothing listing scan/ for its own names meets them.
const char kAsidePrefix[] = ".vonu-aside-";
const char kAsideTree[] = "tree";

// Work of one emptying, against its limit.
class Budget
{
public:
    explicit Budget(const RemovalLimit &limit)
        : m_limit(limit)
        , m_until(std::chrono::steady_clock::now() + std::chrono::seconds(limit.seconds))
    {
    }
    // Counts one entry; false once the limit is reached.
    bool take()
    {
        if (m_spent)
            return false;
        // The clock is read now and then only.
        m_spent = ++m_entries > m_limit.entries || ((m_entries & 1023) == 0 && std::chrono::steady_clock::now() > m_until);
        return !m_spent;
    }
    bool spent() const { return m_spent; }
    std::size_t entries() const { return m_entries; }

private:
    RemovalLimit m_limit;
    std::chrono::steady_clock::time_point m_until;
    std::size_t m_entries = 0;
    bool m_spent = false;
};

// The names in the folder open at fd, but for those in skip; at most max.
std::vector<std::string> list_names(int fd, const std::set<std::string> &skip, std::size_t max)
{
    std::vector<std::string> names;
    const int own = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *d = own >= 0 ? fdopendir(own) : nullptr;
    if (!d) {
        if (own >= 0)
            close(own);
        return names;
    }
    while (names.size() < max) {
        const dirent *e = readdir(d);
        if (!e)
            break;
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..") || skip.count(e->d_name))
            continue;
        names.emplace_back(e->d_name);
    }
    closedir(d);
    return names;
}

// Names moved up into the folder being emptied, handled before it is
// listed again; a few thousand at most, the rest is found by listing.
using Pending = std::deque<std::string>;
const std::size_t kPendingMax = 4096;

// Moves every entry of the folder open at sub (taken) up into the folder
// open at top under a fresh name (queued in *pending), unlinking
// non-folders where they are. False when one could be neither unlinked nor
// moved (a folder of another file system mounted there, an immutable
// file), with errno.
bool move_up(int sub, int top, unsigned long long *counter, Budget &budget, Pending *pending)
{
    DIR *d = fdopendir(sub);
    if (!d) {
        close(sub);
        return false;
    }
    bool ok = true;
    int error = 0;
    while (const dirent *e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        if (!budget.take())
            break;
        // unlink refuses a folder (EISDIR) and never follows a link.
        if (unlinkat(sub, e->d_name, 0) == 0 || errno == ENOENT)
            continue;
        for (;;) {
            const std::string fresh = std::to_string((*counter)++);
            if (renameat2(sub, e->d_name, top, fresh.c_str(), RENAME_NOREPLACE) == 0) {
                if (pending->size() < kPendingMax)
                    pending->push_back(fresh);
                break;
            }
            if (errno == ENOENT)
                break;
            // No RENAME_NOREPLACE on this file system: only this user
            // makes names in top.
            struct stat taken;
            if (errno == EINVAL && fstatat(top, fresh.c_str(), &taken, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT
                && renameat(sub, e->d_name, top, fresh.c_str()) == 0) {
                if (pending->size() < kPendingMax)
                    pending->push_back(fresh);
                break;
            }
            if (errno == EINVAL)
                errno = EEXIST;
            if (errno != EEXIST) {
                ok = false;
                error = errno;
                break;
            }
        }
    }
    closedir(d);
    errno = error;
    return ok;
}

} // namespace

bool empty_folder(int top, std::string *left, const RemovalLimit &limit)
{
    if (left)
        left->clear();
    struct stat self;
    if (fstat(top, &self) != 0) {
        if (left)
            *left = std::strerror(errno);
        return false;
    }
    Budget budget(limit);
    unsigned long long counter = 0;
    // Names in top that stay: another file system, or what cannot go.
    std::set<std::string> stuck;
    std::string why;
    const auto keep = [&](const std::string &name, const std::string &reason) {
        stuck.insert(name);
        why = reason;
    };
    Pending pending;
    while (budget.take()) {
        if (pending.empty()) {
            const std::vector<std::string> names = list_names(top, stuck, kPendingMax);
            if (names.empty())
                break;
            pending.assign(names.begin(), names.end());
        }
        const std::string name = pending.front();
        pending.pop_front();
        if (stuck.count(name))
            continue;
        // Never through a link, and never blocking on a FIFO.
        const int sub = openat(top, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (sub < 0) {
            if (errno == ENOENT)
                continue;
            if (errno != ENOTDIR && errno != ELOOP)
                keep(name, std::string("cannot open \"") + name + "\": " + std::strerror(errno));
            else if (unlinkat(top, name.c_str(), 0) != 0 && errno != ENOENT)
                keep(name, std::string("cannot remove \"") + name + "\": " + std::strerror(errno));
            continue;
        }
        struct stat opened;
        if (fstat(sub, &opened) != 0 || opened.st_dev != self.st_dev) {
            close(sub);
            keep(name, std::string("another file system is mounted at \"") + name + "\"");
            continue;
        }
        const bool moved = move_up(sub, top, &counter, budget, &pending);
        const int error = errno;
        if (unlinkat(top, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
            continue;
        if (!moved)
            keep(name, std::string("cannot empty \"") + name + "\": " + std::strerror(error));
        else if (errno != ENOTEMPTY && errno != EEXIST)
            keep(name, std::string("cannot remove \"") + name + "\": " + std::strerror(errno));
        // A user still working inside added to it meanwhile: again later.
        else if (pending.size() < kPendingMax)
            pending.push_back(name);
    }
    const std::size_t remaining = list_names(top, {}, 1000000).size();
    if (remaining == 0)
        return true;
    if (left) {
        *left = std::to_string(remaining) + (remaining == 1 ? " entry" : " entries") + " left";
        if (budget.spent())
            *left += ", stopped after " + std::to_string(budget.entries()) + " entries as more kept coming";
        if (!why.empty())
            *left += ", " + why;
    }
    return false;
}

std::string combine_path_file(const char *dir, const char *file)
{
    assert(dir != nullptr && "false");
    std::string result = dir;
    if (!result.empty() && result.back() != '/')
        result += '/';
    if (file) {
        while (*file == ' ')
            ++file;
        if (*file == '/')
            ++file;
        result += file;
    }
    return result;
}

std::string get_file_directory(const char *path)
{
    std::vector<char> copy(path, path + std::strlen(path) + 1);
    return dirname(copy.data());
}

bool create_directory(const char *path)
{
    assert(path != nullptr && "false");
    const std::string whole = path;
    bool anySlash = false;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (whole[i] != '/')
            continue;
        anySlash = true;
        if (i == 0)
            continue;
        const std::string prefix = whole.substr(0, i);
        if (!directory_exists(prefix) && mkdir(prefix.c_str(), 0777) != 0)
            printf("%s created failed!/n", path);
    }
    if (!anySlash) {
        printf("dir is not directory!/n");
        return false;
    }
    if (!directory_exists(whole) && mkdir(whole.c_str(), 0777) != 0) {
        printf("%s created failed!/n", path);
        return false;
    }
    return true;
}

bool create_file_directory(const char *path)
{
    assert(path != nullptr && "false");
    return create_directory(get_file_directory(path).c_str());
}

bool copy_file(const char *src, const char *dest, bool overwrite)
{
    assert(src && dest);
    if (access(src, F_OK) != 0)
        return false;
    FILE *in = fopen(src, "rb");
    if (!in)
        return false;
    create_directory(get_file_directory(dest).c_str());

    std::string target = dest;
    if (directory_exists(target))
        target = combine_path_file(dest, base_name(src).c_str());
    if (overwrite && access(target.c_str(), F_OK) == 0)
        delete_file(target.c_str());

    FILE *out = fopen(target.c_str(), "wb+");
    if (!out) {
        fclose(in);
        return false;
    }
    // A short write (full disk) must not pass as a good copy.
    bool ok = true;
    char block[8192];
    size_t got;
    while ((got = fread(block, 1, sizeof block, in)) > 0) {
        if (fwrite(block, 1, got, out) != got) {
            ok = false;
            break;
        }
    }
    if (ferror(in))
        ok = false;
    fclose(in);
    if (fclose(out) != 0)
        ok = false;
    return ok;
}

bool write_all(int fd, const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool write_buffer_to_file(const char *file, const unsigned char *buff, unsigned int size)
{
    assert(file && buff && size);
    if (access(file, F_OK) == 0)
        delete_file(file);
    FILE *out = fopen(file, "wb+");
    if (!out)
        return false;
    bool ok = fwrite(buff, 1, size, out) == size;
    if (fclose(out) != 0)
        ok = false;
    return ok;
}

bool delete_file(const char *file)
{
    assert(file);
    return remove(file) == 0;
}

bool rename_no_replace(const char *from, const char *to)
{
    assert(from && to);
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // link() refuses any existing name, links included.
    if (::link(from, to) != 0)
        return false;
    ::unlink(from);
    return true;
}

bool delete_directory(const char *dir)
{
    assert(dir);
    // Opened without following a link: a link given as dir is only unlinked.
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        empty_folder(fd);
        close(fd);
    }
    return remove(dir) == 0;
}

bool fresh_name(const std::string &prefix, std::size_t count, std::string *name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<unsigned char> random(count);
    if (getrandom(random.data(), count, 0) != ssize_t(count))
        return false;
    *name = prefix;
    for (const unsigned char byte : random)
        *name += letters[byte % (sizeof letters - 1)];
    return true;
}

namespace {

// A new folder of this user's closed to others, under a fresh hidden name
// in folder, open; -1 with errno when none could be made.
int make_aside_folder(int folder, std::string *name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!fresh_name(kAsidePrefix, 8, name))
            return -1;
        // mkdirat never follows a link and fails on any name that stands.
        if (mkdirat(folder, name->c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        const int fd = openat(folder, name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            unlinkat(folder, name->c_str(), AT_REMOVEDIR);
            errno = error;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// Empties the aside folder open at fd (taken) and removes it from folder;
// what is left in *left.
bool finish_aside(int folder, const std::string &name, int fd, std::string *left, const RemovalLimit &limit)
{
    std::string what;
    const bool emptied = empty_folder(fd, &what, limit);
    close(fd);
    if (emptied && unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0)
        return true;
    if (emptied)
        what = std::strerror(errno);
    if (left) {
        if (!left->empty())
            *left += "; ";
        *left += name + ": " + what;
    }
    return false;
}

} // namespace

bool remove_folder_at(int folder, const char *name, std::string *left, const RemovalLimit &limit)
{
    if (left)
        left->clear();
    struct stat outer;
    struct stat inner;
    if (fstat(folder, &outer) != 0 || fstatat(folder, name, &inner, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(inner.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    // A rename cannot take a mount point either.
    if (inner.st_dev != outer.st_dev) {
        errno = EXDEV;
        return false;
    }
    std::string aside;
    const int fd = make_aside_folder(folder, &aside);
    if (fd < 0)
        return false;
    // The name is free from here on, however deep the tree.
    if (renameat(folder, name, fd, kAsideTree) != 0) {
        const int error = errno;
        close(fd);
        unlinkat(folder, aside.c_str(), AT_REMOVEDIR);
        errno = error;
        return false;
    }
    finish_aside(folder, aside, fd, left, limit);
    return true;
}

namespace {

// The immutable and append-only flags of what is open at fd, as lsattr
// reads them; None where the file system keeps no such flags.
MoveBlock flags_block(int fd)
{
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        return MoveBlock::None;
    const bool immutable = flags & FS_IMMUTABLE_FL;
    const bool appendOnly = flags & FS_APPEND_FL;
    return immutable && appendOnly ? MoveBlock::ImmutableAppendOnly
           : immutable             ? MoveBlock::Immutable
           : appendOnly            ? MoveBlock::AppendOnly
                                   : MoveBlock::None;
}

std::string folder_path(int folder)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    std::vector<char> path(4096 + 1);
    const ssize_t size = readlink(link, path.data(), path.size() - 1);
    return size > 0 && path[0] == '/' ? std::string(path.data(), std::size_t(size)) : std::string();
}

} // namespace

MoveBlock what_blocks_move(int folder, const char *name, std::string *where)
{
    const std::string outer = folder_path(folder);
    const std::string entry = outer.empty() ? name : combine_path_file(outer.c_str(), name);
    *where = entry;
    struct stat self;
    struct statx at;
    if (fstat(folder, &self) == 0
        && statx(folder, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &at) == 0
        && (makedev(at.stx_dev_major, at.stx_dev_minor) != self.st_dev
            || (at.stx_attributes_mask & at.stx_attributes & STATX_ATTR_MOUNT_ROOT)))
        return MoveBlock::Mount;
    struct statvfs fs;
    if (fstatvfs(folder, &fs) == 0 && (fs.f_flag & ST_RDONLY)) {
        *where = outer.empty() ? "." : outer;
        return MoveBlock::ReadOnlyFileSystem;
    }
    // The folder itself first: the move takes it, and it is the user's doing.
    const int fd = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const MoveBlock own = fd >= 0 ? flags_block(fd) : MoveBlock::None;
    if (fd >= 0)
        close(fd);
    if (own != MoveBlock::None)
        return own;
    *where = outer.empty() ? "." : outer;
    const MoveBlock around = flags_block(folder);
    if (around == MoveBlock::None)
        *where = entry;
    return around;
}

bool clear_aside_folders(int folder, std::string *left, const RemovalLimit &limit)
{
    if (left)
        left->clear();
    struct stat outer;
    if (fstat(folder, &outer) != 0)
        return false;
    std::vector<std::string> asides;
    for (const std::string &name : list_names(folder, {}, std::size_t(-1))) {
        struct stat info;
        // Only this user's own, closed to others: a user's look-alike stays.
        if (name.compare(0, sizeof kAsidePrefix - 1, kAsidePrefix) == 0
            && fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)
            && info.st_uid == geteuid() && (info.st_mode & 077) == 0 && info.st_dev == outer.st_dev)
            asides.push_back(name);
    }
    bool all = true;
    for (const std::string &name : asides) {
        const int fd = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            all = finish_aside(folder, name, fd, left, limit) && all;
    }
    return all;
}

bool clear_aside_folders(const std::string &path, std::string *left)
{
    if (left)
        left->clear();
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool cleared = clear_aside_folders(folder, left);
    close(folder);
    return cleared;
}

bool enum_directory(const char *dir, std::vector<std::string> &out, bool recursive)
{
    assert(dir);
    DIR *d = opendir(dir);
    if (!d)
        return false;
    while (dirent *e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        std::string full = std::string(dir) + "/" + e->d_name;
        struct stat st;
        if (stat(full.c_str(), &st) != 0)
            continue;
        out.push_back(full);
        if (recursive && S_ISDIR(st.st_mode))
            enum_directory(full.c_str(), out, true);
    }
    closedir(d);
    return true;
}

} // namespace helper
