#pragma once

#include <cstddef>
#include <string>

// Opens one of the machine-wide files in scan/ that every user reads and
// writes (profile, pid file, control files, logs). The folder is root's and
// sticky, so the kernel's protected_regular refuses O_CREAT on an existing
// file of another user, root included: an existing file is opened without
// O_CREAT, a missing one is made O_EXCL (another user winning that race
// means opening theirs). Never follows a link, never blocks on a FIFO, and
// refuses anything but a regular file with one link, before any write or
// mode change.
namespace helper {

enum class SharedCreate { No, IfMissing };

// access is O_RDONLY, O_WRONLY or O_RDWR, optionally with O_APPEND. A file
// this user owns is opened to everybody (0666). Returns the descriptor, or
// -1 with errno set and, when why is given, a short English reason.
int open_shared_file(const char *path, int access, SharedCreate create, std::string *why = nullptr);

// How a step of scan/'s helpers gives up: closes fd when open, puts reason
// (or errno's text when reason is null) into *why when given, and keeps
// errno as it was. Always false.
bool fail(int fd, const char *reason, std::string *why);

// Copies what is left to read of the file open at from into the file open
// at to, at most limit bytes; false on a read or write error.
bool copy_bytes(int from, int to, std::size_t limit = std::size_t(-1));

} // namespace helper

// Non-blocking write lock over the whole file, bound to this descriptor
// (not dropped when the process closes another descriptor of the file);
// -1 with errno on failure. scanApp's single-instance lock on its pid file.
int lockfile(int fd);
