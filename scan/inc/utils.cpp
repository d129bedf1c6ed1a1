#include "utils.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <libgen.h>
#include <sys/stat.h>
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

// Empties the directory open at fd without following any link: a link is
// unlinked, never descended into, and neither is a folder of another file
// system mounted below. Closes fd.
void remove_tree_at(int fd)
{
    struct stat self;
    DIR *d = fstat(fd, &self) == 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        close(fd);
        return;
    }
    std::vector<std::pair<std::string, bool>> entries;
    while (dirent *e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        struct stat st;
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entries.emplace_back(e->d_name, S_ISDIR(st.st_mode));
    }
    for (const auto &entry : entries) {
        if (entry.second) {
            int sub = openat(fd, entry.first.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            struct stat info;
            if (sub >= 0 && (fstat(sub, &info) != 0 || info.st_dev != self.st_dev)) {
                close(sub);
                continue;
            }
            if (sub >= 0)
                remove_tree_at(sub);
            unlinkat(fd, entry.first.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(fd, entry.first.c_str(), 0);
        }
    }
    closedir(d);
}

} // namespace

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
    if (fd >= 0)
        remove_tree_at(fd);
    return remove(dir) == 0;
}

bool remove_folder_at(int folder, const char *name)
{
    const int fd = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat outer;
    struct stat inner;
    if (fstat(folder, &outer) != 0 || fstat(fd, &inner) != 0 || inner.st_dev != outer.st_dev) {
        close(fd);
        errno = EXDEV;
        return false;
    }
    remove_tree_at(fd);
    return unlinkat(folder, name, AT_REMOVEDIR) == 0;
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
