#include "ReplacingFile.h"

#include "utils.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace helper {

namespace {

// Read, not set and reset: umask() would change it for every thread meanwhile.
mode_t currentUmask()
{
    FILE *status = std::fopen("/proc/self/status", "re");
    unsigned mask = 022;
    if (status) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        }
        std::fclose(status);
    }
    return mode_t(mask & 0777);
}

} // namespace

ReplacingFile::ReplacingFile(const std::string &finalName)
    : m_final(finalName)
{
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

bool ReplacingFile::open()
{
    discard();
    const size_t slash = m_final.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : m_final.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? m_final : m_final.substr(slash + 1);
    // Hidden and unguessable, so nothing can be planted under it first.
    std::string pattern = folder + "." + base + ".part-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemp creates with O_EXCL and mode 0600.
    m_fd = mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        return false;
    m_temp = name.data();
    struct stat old;
    mode_t mode;
    if (lstat(m_final.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
    } else {
        mode = 0666 & ~currentUmask();
    }
    if (fchmod(m_fd, mode) != 0) {
        discard();
        return false;
    }
    return true;
}

std::string ReplacingFile::fdPath() const
{
    return "/proc/self/fd/" + std::to_string(m_fd);
}

bool ReplacingFile::write(const void *data, size_t size)
{
    return write_all(m_fd, data, size);
}

bool ReplacingFile::closeNew()
{
    if (m_fd < 0)
        return false;
    bool ok = fsync(m_fd) == 0;
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    return ok;
}

bool ReplacingFile::commit()
{
    // rename() replaces the entry itself, never what a link there points to.
    const bool ok = closeNew() && std::rename(m_temp.c_str(), m_final.c_str()) == 0;
    if (!ok) {
        discard();
        return false;
    }
    m_temp.clear();
    return true;
}

bool ReplacingFile::commitIfNew()
{
    // link() refuses a name that exists, link or not, in one step.
    const bool ok = closeNew() && ::link(m_temp.c_str(), m_final.c_str()) == 0;
    discard();
    return ok;
}

void ReplacingFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
}

bool replace_file(const std::string &path, const std::string &text)
{
    ReplacingFile file(path);
    return file.open() && file.write(text.data(), text.size()) && file.commit();
}

} // namespace helper
