#include "profile_file.h"

#include "SharedFile.h"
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

// Hands each block read from fd to take until the end of the file; false on
// a read error or when take returns false.
template<typename Take>
bool read_blocks(int fd, Take take)
{
    char block[16384];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!take(block, size_t(n)))
            return false;
    }
}

// A new file "<path><suffix>", suffix ending in XXXXXX. mkostemp opens with
// O_CREAT | O_EXCL, so nothing planted at the name is written through; the
// file starts 0600. -1 when it cannot be made.
int create_beside(const std::string &path, const char *suffix, std::string &name)
{
    std::vector<char> buffer(path.begin(), path.end());
    buffer.insert(buffer.end(), suffix, suffix + std::strlen(suffix) + 1);
    const int fd = mkostemp(buffer.data(), O_CLOEXEC | O_NOFOLLOW);
    const int error = errno;
    name = buffer.data();
    errno = error;
    return fd;
}

// The new text goes over the old one first and the file is cut to its
// length only after, then synced: a crash in between leaves a whole old or
// new profile followed by a tail of the old one, never an empty file.
bool write_in_place(const std::string &path, const std::string &text)
{
    std::string why;
    const int fd = helper::open_shared_file(path.c_str(), O_WRONLY, helper::SharedCreate::IfMissing, &why);
    if (fd < 0) {
        qWarning("profile: cannot write %s in place (%s)", path.c_str(), why.c_str());
        return false;
    }
    bool ok = write_all(fd, text);
    ok = ok && ::ftruncate(fd, off_t(text.size())) == 0;
    ok = ok && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

} // namespace

read_status read_all(const std::string &path, std::string &content)
{
    content.clear();
    const int fd = helper::open_shared_file(path.c_str(), O_RDONLY, helper::SharedCreate::No);
    if (fd < 0)
        return errno == ENOENT ? read_status::missing
               : errno == EMLINK ? read_status::second_name
                                 : read_status::unreadable;
    bool too_large = false;
    const bool ok = read_blocks(fd, [&](const char *block, size_t size) {
        content.append(block, size);
        too_large = content.size() > kMaxBytes;
        return !too_large;
    });
    ::close(fd);
    if (ok)
        return read_status::read;
    content.clear();
    return too_large ? read_status::too_large : read_status::unreadable;
}

bool keep_copy(const std::string &path, std::string &copy)
{
    copy.clear();
    const int in = helper::open_shared_file(path.c_str(), O_RDONLY, helper::SharedCreate::No);
    if (in < 0)
        return false;
    std::string name;
    const int out = create_beside(path, ".unreadable-XXXXXX", name);
    struct stat info;
    bool ok = out >= 0 && ::fstat(in, &info) == 0;
    // Readable by whoever could read the profile; changed by nobody else.
    ok = ok && ::fchmod(out, info.st_mode & 0644) == 0;
    ok = ok && read_blocks(in, [out](const char *block, size_t size) { return helper::write_all(out, block, size); });
    ok = ok && ::fsync(out) == 0;
    ::close(in);
    if (out >= 0 && ::close(out) != 0)
        ok = false;
    if (!ok) {
        if (out >= 0)
            ::unlink(name.c_str());
        return false;
    }
    copy = name;
    return true;
}

bool write_replacing(const std::string &path, const std::string &text)
{
    std::string name;
    // Everybody must be able to replace it.
    const int fd = create_beside(path, ".new-XXXXXX", name);
    if (fd >= 0) {
        bool ok = fchmod(fd, 0666) == 0;
        ok = write_all(fd, text) && ok;
        ok = fsync(fd) == 0 && ok;
        if (::close(fd) != 0)
            ok = false;
        if (!ok) {
            ::unlink(name.c_str());
            return false;
        }
        if (std::rename(name.c_str(), path.c_str()) == 0)
            return true;
        const int error = errno;
        ::unlink(name.c_str());
        qWarning("profile: cannot replace %s (%s), writing it in place", path.c_str(), std::strerror(error));
    } else {
        qWarning("profile: cannot create a new file beside %s (%s), writing it in place", path.c_str(),
                 std::strerror(errno));
    }
    return write_in_place(path, text);
}

} // namespace profile_file
} // namespace vonu
