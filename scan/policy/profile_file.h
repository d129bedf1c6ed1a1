#pragma once

#include <string>

// Reading and writing the profile file, which lies in a folder every user
// writes into: no link is followed, nothing but a regular file is read, and
// a save never leaves half a profile behind where it can be avoided.
namespace vonu {
namespace profile_file {

// The whole content of the regular file at path; false (and no content)
// when it cannot be opened or read, or holds more than 1 MiB.
bool read_all(const std::string &path, std::string &content);

// Writes text to a new file beside path (mode 0666) and renames it over
// path. Where no new file can be made there or the rename is refused (the
// sticky shared folder, another user's profile), path is rewritten in place
// instead, and that is logged. False when any write or close fails.
bool write_replacing(const std::string &path, const std::string &text);

} // namespace profile_file
} // namespace vonu
