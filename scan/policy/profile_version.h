#pragma once

#include <string>

namespace vonu {

// Compares two version texts of the profile file: four numeric components
// split at '.', other characters skipped. Negative when a is older than b,
// 0 when equal, positive when newer.
int compare_version(const std::string &a, const std::string &b);

} // namespace vonu
