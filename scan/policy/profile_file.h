#pragma once

#include <string>

// Reading and writing the profile file, which lies in a folder every user
// writes into: no link is followed, nothing but a regular file with one name
// is read, and a save never leaves half a profile behind where it can be
// avoided.
namespace vonu {
namespace profile_file {

enum class read_status {
    read,       // content holds the whole file (which may be empty)
    missing,    // nothing at path
    too_large,  // more than 1 MiB: not read
    unreadable, // cannot be opened or read (not a regular file, a link, no permission)
    second_name, // a regular file with another name too (a hard link): not read
};

// The whole content of the file at path; no content unless read.
read_status read_all(const std::string &path, std::string &content);

// Copies the bytes of the file at path to a new file beside it,
// "<path>.unreadable-XXXXXX" (made exclusively, never more open than the
// file itself and writable by its maker only), whose name goes to copy.
// False, with nothing left behind, when the file cannot be read or the copy
// cannot be made or written completely.
bool keep_copy(const std::string &path, std::string &copy);

// Writes text to a new file beside path (mode 0666) and renames it over
// path. Where no new file can be made there or the rename is refused (the
// sticky shared folder, another user's profile), path is rewritten in place
// instead, and that is logged. False when any write or close fails.
bool write_replacing(const std::string &path, const std::string &text);

} // namespace profile_file
} // namespace vonu
