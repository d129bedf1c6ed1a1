#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// The install's step for the scanner backend in scan/, a folder every user
// writes into (1777): every step goes through scan/'s descriptor, so no name
// a user put there is opened, truncated, chmod'ed or unlinked by path.
namespace helper {

// The backend's name in scan/, its configuration folder and the bytes that
// mark our stand-in (it reads the variable of that name).
extern const char kBackendName[];
extern const char kBackendFolderName[];
extern const char kStandinMark[];

// What stood at a name before it was replaced, when another user's.
struct ReplacedEntry
{
    bool other = false;
    // "a file", "a link", "a FIFO", "a folder", ...
    std::string kind;
    uid_t owner = 0;
};

// A user's login name, or the number when there is none.
using UserName = std::function<std::string(uid_t)>;

// Places a copy of the regular file open at source as name in the folder
// open at folder: a new file made O_CREAT|O_EXCL|O_NOFOLLOW under a fresh
// hidden name (another on a clash), the bytes, fchmod to mode, fsync, then
// renameat over name, which replaces a file or link there without following
// it. A folder at name is removed first (remove_folder_at). What stood at
// name goes into *replaced when it was another user's. False with a short
// English reason in *why; nothing is left under the hidden name then.
bool place_file_at(int folder, const char *name, int source, mode_t mode, ReplacedEntry *replaced,
                   std::string *why);

// vonu-install-shared --place SCAN BACKEND CONF: run by the install once
// scan/ is open to all. scan/ must be this user's (root's, as root) with
// mode 1777, as the install left it, and (as root) held by root down from /.
// A real backend at kBackendName stays ("Keeping the installed scanner
// backend"): a regular file of this user with one name, writable by nobody
// else, not empty and without kStandinMark. Anything else there gives way
// to BACKEND (0755). CONF goes into kBackendFolderName as test.conf (0644)
// while that folder is this user's, not a link and writable by nobody
// else. Prints "-- Installing: PATH" per placed file and "-- Replaced KIND
// of the user NAME at PATH" per user's entry replaced on standard output,
// "refused: PATH: REASON" per step not done on standard error; 0 when
// nothing was refused, else 1.
int install_backend(const std::string &scan, const std::string &backend, const std::string &conf,
                    const UserName &userName);

} // namespace helper
