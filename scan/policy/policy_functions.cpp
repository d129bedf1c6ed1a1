/*
 * Free helpers: the default save folder from HOME or the password database, millimetre and pixel
 * conversion at a given dpi in 64-bit arithmetic, and byte counts as readable text.
 */
#include "policy_functions.h"

#include "utils.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vonu {

namespace {

std::string home_from_passwd()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no limit, and a 16384-byte buffer is used then.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry;
    passwd *found = nullptr;
    // A failed lookup, no entry or no home folder gives "", which the caller joins with the folder
    // name.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return std::string();
    return found->pw_dir;
}

} // namespace

std::string get_default_vonu_scan_doucments_directory()
{
    const char *home = std::getenv("HOME");
    const std::string dir = home ? std::string(home) : home_from_passwd();
    return helper::combine_path_file(dir.c_str(), "vonuScan");
}

std::int64_t pixel_to_mm(int pixels, int dpi)
{
    assert(dpi != 0 && "libpolicy: pixel_to_mm with dpi 0");
    // 600 pixels at 300 dpi: 600 * 254 = 152400, / 300 = 508, / 10 = 50 mm.
    return std::int64_t(pixels) * 254 / dpi / 10;
}

std::int64_t mm_to_pixel(int mm, int dpi)
{
    // 50 mm at 300 dpi: 50 * 300 * 10 = 150000, / 254 = 590 pixels, truncated from 590.55.
    return std::int64_t(mm) * dpi * 10 / 254;
}

std::string bytes_to_string(long long bytes)
{
    struct unit {
        int shift;
        const char *name;
    };
    static const unit units[] = {{40, "TB"}, {30, "GB"}, {20, "MB"}, {10, "KB"}};
    char text[128];
    for (const unit &u : units) {
        const long long size = 1LL << u.shift;
        // This tests bytes >= size. For 1536 bytes, KB matches with 1536 / 1024 = 1 and 512 * 100
        // / 1024 = 50, giving "1.50KB". Anything below 1024, negatives included, falls through to
        // Byte.
        if (bytes > size - 1) {
            std::snprintf(text, sizeof text, "%lld.%02lld%s", bytes / size, (bytes % size) * 100 / size, u.name);
            return text;
        }
    }
    std::snprintf(text, sizeof text, "%lldByte", bytes);
    return text;
}

} // namespace vonu
