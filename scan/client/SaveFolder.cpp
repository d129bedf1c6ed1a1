#include "SaveFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace SaveFolder {

namespace {

std::vector<std::string> componentsOf(const std::string &path)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : path + "/") {
        if (c != '/') {
            part += c;
        } else if (!part.empty()) {
            parts.push_back(part);
            part.clear();
        }
    }
    return parts;
}

std::string joined(const std::vector<std::string> &parts, std::size_t count)
{
    std::string path;
    for (std::size_t i = 0; i < count; ++i)
        path += "/" + parts[i];
    return path.empty() ? std::string("/") : path;
}

// Only root and this user may write the folder open at fd, so nobody else
// can move or replace what lies below it.
bool closedToOthers(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && (info.st_uid == 0 || info.st_uid == ::geteuid())
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder name in the folder open at parent, checked; takes parent.
int step(int parent, const std::string &name, bool make)
{
    // 0755 at most whatever the umask: a folder others can write fails the check.
    if (make && ::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
        ::close(parent);
        return -1;
    }
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    ::close(parent);
    if (fd >= 0 && !closedToOthers(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int open(const QString &folder)
{
    const std::string path = QFile::encodeName(folder).toStdString();
    if (path.empty() || path[0] != '/')
        return -1;
    // The longest part that exists, with its links resolved; the rest is made.
    const std::vector<std::string> parts = componentsOf(path);
    std::size_t existing = parts.size();
    std::string real;
    for (;;) {
        std::vector<char> buffer(PATH_MAX + 1);
        if (::realpath(joined(parts, existing).c_str(), buffer.data())) {
            real = buffer.data();
            break;
        }
        if (errno != ENOENT || existing == 0)
            return -1;
        --existing;
    }
    for (std::size_t i = existing; i < parts.size(); ++i) {
        if (parts[i] == "." || parts[i] == "..")
            return -1;
    }

    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && !closedToOthers(fd)) {
        ::close(fd);
        fd = -1;
    }
    for (const std::string &name : componentsOf(real)) {
        if (fd < 0)
            return -1;
        fd = step(fd, name, false);
    }
    for (std::size_t i = existing; i < parts.size(); ++i) {
        if (fd < 0)
            return -1;
        fd = step(fd, parts[i], true);
    }
    struct stat info;
    if (fd >= 0 && (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid())) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

bool storedFolderAllowed(const QString &folder)
{
    if (::geteuid() != 0)
        return true;
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd *found = nullptr;
    if (::getpwuid_r(0, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return false;
    // Links resolved where the folder exists, as open() walks it.
    const auto resolved = [](const QString &path) {
        const QString real = QFileInfo(path).canonicalFilePath();
        return real.isEmpty() ? QDir::cleanPath(path) : real;
    };
    const QString home = resolved(QFile::decodeName(found->pw_dir));
    const QString path = resolved(folder);
    if (!QDir::isAbsolutePath(path) || home.isEmpty() || home == QLatin1String("/"))
        return false;
    return path == home || path.startsWith(home + QLatin1Char('/'));
}

} // namespace SaveFolder
