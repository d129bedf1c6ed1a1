#include "PrivateFolder.h"

#include "utils.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace helper {

namespace {

// A trailing '/' would let an O_NOFOLLOW open follow a link at the last name.
std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

void make_shared_folder(const std::string &path)
{
    create_file_directory(path.c_str());
    if (::mkdir(path.c_str(), 0777) != 0)
        return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info;
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid())
        ::fchmod(fd, 01777);
    ::close(fd);
}

PrivateFolder::PrivateFolder(const std::string &parent, const std::string &prefix)
{
    const std::string folder = withoutTrailingSlash(parent);
    make_shared_folder(folder);
    if (!safeParent(folder)) {
        m_failure = UnsafeParent;
        return;
    }
    // The parent is root's or ours and sticky: nobody else can rename the
    // new folder away, so its path stays ours.
    const std::string pattern = folder + "/" + prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        m_errno = errno;
        m_failure = NotMade;
        return;
    }
    m_path = name.data();
}

PrivateFolder::~PrivateFolder()
{
    if (!m_path.empty())
        delete_directory(m_path.c_str());
}

bool PrivateFolder::removeIfEmpty()
{
    if (m_path.empty())
        return true;
    if (::rmdir(m_path.c_str()) != 0 && errno != ENOENT)
        return false;
    m_path.clear();
    return true;
}

bool PrivateFolder::safeParent(const std::string &path)
{
    const std::string folder = withoutTrailingSlash(path);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    // Where others can write, only the sticky bit keeps them from renaming
    // the private folder away; where nobody else can, it needs none.
    const bool safe = ::fstat(fd, &info) == 0 && (info.st_uid == 0 || info.st_uid == ::geteuid())
        && ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0);
    ::close(fd);
    return safe;
}

} // namespace helper
