#pragma once

#include "SharedInstall.h"

#include <string>
#include <sys/types.h>

// The install's step for the scanner backend in scan/, a folder every user
// writes into (1777): every step goes through scan/'s descriptor, so no name
// a user put there is opened, truncated, chmod'ed or unlinked by path.
namespace helper {

// The backend's name in scan/ and the bytes that mark our stand-in (it
// reads the variable of that name).
extern const char kBackendName[];
extern const char kStandinMark[];

// What stood at a name before it was replaced.
struct ReplacedEntry
{
    // It was another user's: the install names it.
    bool anotherUsers = false;
    // As entry_kind names it.
    std::string kind;
    uid_t owner = 0;
    // What came out could not be put aside: the hidden name it keeps in
    // the folder, and why; empty when it went.
    std::string keptAs;
    std::string whyKept;
};

// Places a copy of the regular file open at source as name in the folder
// open at folder, so that the name never stands free of root's file while
// a user keeps taking it: a new file made O_CREAT|O_EXCL|O_NOFOLLOW under a
// fresh hidden name, the bytes, fchmod to mode, fsync, then swapped with
// whatever stands at name, a folder included (renameat2 RENAME_EXCHANGE);
// what comes out goes aside (a folder by remove_folder_at, anything else
// unlinked). Only where nothing stands at name is it a plain renameat, and
// only where the file system cannot exchange does a folder go aside first.
// What stood there goes into *replaced. False with a short English reason
// in *why; nothing is left under the hidden name then.
bool place_file_at(int folder, const char *name, int source, mode_t mode, ReplacedEntry *replaced,
                   std::string *why);

// vonu-install-shared --place SCAN BACKEND: run by the install once scan/
// is open to all. scan/ must be this user's (root's, as root) with mode
// 1777, as the install left it, and (as root) held by root down from /. A
// real backend at kBackendName stays ("Keeping the installed scanner
// backend"): a regular file of this user with one name, writable by nobody
// else, not empty and without kStandinMark. Anything else there gives way
// to BACKEND (0755). Prints "-- Installing: PATH" for the placed backend
// and "-- Replaced KIND of the user NAME at PATH" for a user's entry
// replaced on standard output, "refused: PATH: REASON" on standard error
// when it could not be placed; 0 when nothing was refused, else 1.
int install_backend(const std::string &scan, const std::string &backend, const UserName &userName);

} // namespace helper
