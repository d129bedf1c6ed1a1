#include "ScanPageFile.h"

#include "utils.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Other names tried when the page's own name is taken.
const int kOtherNames = 100;

} // namespace

ScanPageFile::~ScanPageFile()
{
    close();
}

bool ScanPageFile::create(const std::string& base, int number)
{
    close();
    m_written = 0;
    const std::string first = base + "_" + std::to_string(number) + ".rgb";
    for (int k = 0; k <= kOtherNames; ++k) {
        m_name = k == 0 ? first : base + "_" + std::to_string(number) + "-" + std::to_string(k) + ".rgb";
        // Raw pages are for this user alone: scan/tmp/ is open to every user.
        m_fd = ::open(m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    m_name = first;
    return false;
}

bool ScanPageFile::write(const unsigned char* data, size_t length)
{
    if (!helper::write_all(m_fd, data, length))
        return false;
    m_written += uint64_t(length);
    return true;
}

void ScanPageFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void ScanPageFile::discard()
{
    if (m_fd < 0)
        return;
    close();
    ::unlink(m_name.c_str());
}
