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
// What remove_folder_at moved lies under this name in its aside folder.
const char kMovedFolder[] = "moved";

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
// Left entries are counted up to this many, no further.
const std::size_t kCountMax = 100000;
// Reasons for what stays, named one by one up to this many.
const std::size_t kReasonsShown = 3;

// Moves every entry of the folder open at sub (taken) up into the folder
// open at top under a fresh name from *nextName (queued in *pending),
// unlinking non-folders where they are. False when one could be neither
// unlinked nor moved (a folder of another file system mounted there, an
// immutable file), with errno.
bool move_up(int sub, int top, unsigned long long *nextName, RemovalBudget &budget, Pending *pending)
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
        if (!budget.mayGoOn())
            break;
        // unlink refuses a folder (EISDIR) and never follows a link.
        if (unlinkat(sub, e->d_name, 0) == 0 || errno == ENOENT)
            continue;
        for (;;) {
            const std::string fresh = std::to_string((*nextName)++);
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

// One emptying of the folder open at top, in steps: the next name, what is
// done with the entry at it, and what is left.
class FolderEmptier
{
public:
    FolderEmptier(int top, dev_t device, RemovalBudget &budget)
        : m_top(top)
        , m_device(device)
        , m_budget(budget)
    {
    }

    void run()
    {
        std::string name;
        while (m_budget.mayGoOn() && nextName(&name))
            take(name);
    }

    // How many entries are left and why; empty when none is.
    std::string whatIsLeft() const;

private:
    bool nextName(std::string *name);
    // Unlinks the entry at name, or empties the folder there into top and
    // removes it.
    void take(const std::string &name);
    void keep(const std::string &name, const std::string &reason)
    {
        if (m_stuck.insert(name).second)
            m_reasons.push_back(reason);
    }

    const int m_top;
    const dev_t m_device;
    RemovalBudget &m_budget;
    unsigned long long m_nextFreshName = 0;
    // Names in top that stay: another file system, or what cannot go.
    std::set<std::string> m_stuck;
    std::vector<std::string> m_reasons;
    Pending m_pending;
    // A folder emptied to the end was not empty at its removal.
    bool m_refilled = false;
};

bool FolderEmptier::nextName(std::string *name)
{
    for (;;) {
        if (m_pending.empty()) {
            const std::vector<std::string> names = list_names(m_top, m_stuck, kPendingMax);
            if (names.empty())
                return false;
            m_pending.assign(names.begin(), names.end());
        }
        *name = m_pending.front();
        m_pending.pop_front();
        if (!m_stuck.count(*name))
            return true;
    }
}

void FolderEmptier::take(const std::string &name)
{
    // Never through a link, and never blocking on a FIFO.
    const int sub = openat(m_top, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (sub < 0) {
        if (errno == ENOENT)
            return;
        if (errno != ENOTDIR && errno != ELOOP)
            keep(name, "cannot open \"" + name + "\": " + std::strerror(errno));
        else if (unlinkat(m_top, name.c_str(), 0) != 0 && errno != ENOENT)
            keep(name, "cannot remove \"" + name + "\": " + std::strerror(errno));
        return;
    }
    struct stat opened;
    if (fstat(sub, &opened) != 0 || opened.st_dev != m_device) {
        close(sub);
        keep(name, "another file system is mounted at \"" + name + "\"");
        return;
    }
    const bool moved = move_up(sub, m_top, &m_nextFreshName, m_budget, &m_pending);
    const int error = errno;
    if (unlinkat(m_top, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
        return;
    if (!moved) {
        keep(name, "cannot empty \"" + name + "\": " + std::strerror(error));
    } else if (errno != ENOTEMPTY && errno != EEXIST) {
        keep(name, "cannot remove \"" + name + "\": " + std::strerror(errno));
    } else if (m_budget.stoppedBy() == RemovalBudget::Stop::None) {
        // A user still working inside added to it meanwhile: again later.
        m_refilled = true;
        if (m_pending.size() < kPendingMax)
            m_pending.push_back(name);
    }
}

std::string FolderEmptier::whatIsLeft() const
{
    const std::size_t remaining = list_names(m_top, {}, kCountMax).size();
    if (remaining == 0)
        return std::string();
    std::string left = (remaining == kCountMax ? "at least " : "") + std::to_string(remaining)
                       + (remaining == 1 ? " entry" : " entries") + " left";
    if (m_budget.stoppedBy() != RemovalBudget::Stop::None)
        left += ", " + m_budget.stopText() + (m_refilled ? " as more kept coming" : "");
    for (std::size_t i = 0; i < m_reasons.size() && i < kReasonsShown; ++i)
        left += ", " + m_reasons[i];
    if (m_reasons.size() > kReasonsShown)
        left += ", and " + std::to_string(m_reasons.size() - kReasonsShown) + " more that cannot go";
    return left;
}

} // namespace

RemovalBudget::RemovalBudget(std::size_t entries, std::chrono::milliseconds time)
    : m_limit(entries)
    , m_time(time)
    , m_until(std::chrono::steady_clock::now() + time)
{
}

bool RemovalBudget::mayGoOn()
{
    if (m_stop != Stop::None)
        return false;
    if (m_asked)
        m_stop = Stop::Asked;
    else if (++m_entries > m_limit)
        m_stop = Stop::Entries;
    // The clock is read now and then only.
    else if ((m_entries & 1023) == 0 && std::chrono::steady_clock::now() > m_until)
        m_stop = Stop::Time;
    return m_stop == Stop::None;
}

std::string RemovalBudget::stopText() const
{
    const std::string after = " after " + std::to_string(m_entries) + " entries in all";
    switch (m_stop) {
    case Stop::None:
        break;
    case Stop::Entries:
        return "stopped at the limit of " + std::to_string(m_limit) + " entries";
    case Stop::Time:
        return "stopped at the time limit of "
               + (m_time.count() % 1000 ? std::to_string(m_time.count()) + " ms" : std::to_string(m_time.count() / 1000) + " s")
               + after;
    case Stop::Asked:
        return "stopped at exit" + after;
    }
    return std::string();
}

bool empty_folder(int top, RemovalBudget &budget, std::string *left)
{
    if (left)
        left->clear();
    struct stat self;
    if (fstat(top, &self) != 0) {
        if (left)
            *left = std::strerror(errno);
        return false;
    }
    FolderEmptier emptier(top, self.st_dev, budget);
    emptier.run();
    const std::string what = emptier.whatIsLeft();
    if (left)
        *left = what;
    return what.empty();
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
        RemovalBudget budget;
        empty_folder(fd, budget);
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

// Empties the aside folder name, open at fd (taken), and removes it from
// folder (at path); what is left, by path, appended to *left.
bool empty_and_remove_aside(int folder, const std::string &path, const std::string &name, int fd,
                            RemovalBudget &budget, std::string *left)
{
    std::string what;
    const bool emptied = empty_folder(fd, budget, &what);
    close(fd);
    if (emptied && unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0)
        return true;
    if (emptied)
        what = std::string("cannot remove it: ") + std::strerror(errno);
    if (left) {
        if (!left->empty())
            *left += "; ";
        *left += combine_path_file(path.c_str(), name.c_str()) + ": " + what;
    }
    return false;
}

} // namespace

bool remove_folder_at(int folder, const char *name, std::string *aside)
{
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
    // A flag that stops the move would also keep the aside folder made for
    // it (append-only): nothing is made then.
    const int fd = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const bool flagged = (fd >= 0 && flags_block(fd) != MoveBlock::None) || flags_block(folder) != MoveBlock::None;
    if (fd >= 0)
        close(fd);
    if (flagged) {
        errno = EPERM;
        return false;
    }
    // A clear_aside_folders of another thread may take a new, still empty
    // aside folder: then another one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string made;
        const int into = make_aside_folder(folder, &made);
        if (into < 0)
            return false;
        // The name is free from here on, however deep the tree.
        const bool moved = renameat(folder, name, into, kMovedFolder) == 0;
        const int error = errno;
        close(into);
        if (moved) {
            if (aside)
                *aside = made;
            return true;
        }
        unlinkat(folder, made.c_str(), AT_REMOVEDIR);
        errno = error;
        if (error != ENOENT || fstatat(folder, name, &inner, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
    }
    errno = ENOENT;
    return false;
}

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

bool clear_aside_folders(const std::string &path, RemovalBudget &budget, std::string *left)
{
    if (left)
        left->clear();
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat outer;
    if (folder < 0 || fstat(folder, &outer) != 0) {
        if (folder >= 0)
            close(folder);
        return false;
    }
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
            all = empty_and_remove_aside(folder, path, name, fd, budget, left) && all;
    }
    close(folder);
    return all;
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
