#include "profile_file.h"

#include "utils.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vonu {
namespace profile_file {

namespace {

// No profile is near this; a larger file is not read (and so not parsed).
const size_t kMaxBytes = 1024 * 1024;

bool write_all(int fd, const std::string &text)
{
    return helper::write_all(fd, text.data(), text.size());
}

// O_NONBLOCK only keeps a planted FIFO from blocking the open; the regular
// file check then refuses it.
int open_regular(const std::string &path, int flags, mode_t mode = 0)
{
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// The new text goes over the old one first and the file is cut to its
// length only after, then synced: a crash in between leaves a whole old or
// new profile followed by a tail of the old one, never an empty file.
bool write_in_place(const std::string &path, const std::string &text)
{
    const int fd = open_regular(path, O_WRONLY | O_CREAT, 0666);
    if (fd < 0)
        return false;
    bool ok = write_all(fd, text);
    ok = ok && ::ftruncate(fd, off_t(text.size())) == 0;
    ok = ok && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

} // namespace

bool read_all(const std::string &path, std::string &content)
{
    content.clear();
    const int fd = open_regular(path, O_RDONLY);
    if (fd < 0)
        return false;
    char block[16384];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        content.append(block, size_t(n));
        if (content.size() > kMaxBytes) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (!ok)
        content.clear();
    return ok;
}

bool write_replacing(const std::string &path, const std::string &text)
{
    std::vector<char> name(path.begin(), path.end());
    const char suffix[] = ".new-XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    // mkostemp opens with O_CREAT | O_EXCL, so nothing planted is written
    // through; it makes the file 0600, everybody must be able to replace it.
    const int fd = mkostemp(name.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        bool ok = fchmod(fd, 0666) == 0;
        ok = write_all(fd, text) && ok;
        ok = fsync(fd) == 0 && ok;
        if (::close(fd) != 0)
            ok = false;
        if (!ok) {
            ::unlink(name.data());
            return false;
        }
        if (std::rename(name.data(), path.c_str()) == 0)
            return true;
        const int error = errno;
        ::unlink(name.data());
        qWarning("profile: cannot replace %s (%s), writing it in place", path.c_str(), std::strerror(error));
    } else {
        qWarning("profile: cannot create a new file beside %s (%s), writing it in place", path.c_str(),
                 std::strerror(errno));
    }
    return write_in_place(path, text);
}

} // namespace profile_file
} // namespace vonu
