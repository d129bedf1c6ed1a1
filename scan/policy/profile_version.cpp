/*
 * Splits each version text into up to four numeric components and compares them in order, so
 * "1.10" is newer than "1.9" because 10 is greater than 9.
 */
#include "profile_version.h"

#include <array>
#include <cstdint>

namespace vonu {

namespace {

std::array<std::uint32_t, 4> components(const std::string &text)
{
    std::array<std::uint32_t, 4> parts{};
    size_t part = 0;
    for (const char c : text) {
        if (c == '.') {
            if (++part == parts.size())
                break;
        } else if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10u + std::uint32_t(c - '0');
        }
    }
    return parts;
}

} // namespace

int compare_version(const std::string &a, const std::string &b)
{
    const auto left = components(a);
    const auto right = components(b);
    for (size_t i = 0; i < left.size(); ++i) {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

} // namespace vonu
