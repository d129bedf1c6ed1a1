#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/stat.h>

// What the install leaves in scan/ for every desktop user: the folders scan/
// and scan/tmp/ (mode 1777) and the machine-wide shared files (mode 0666),
// root's when installed as root, so that the kernel's protected_regular lets
// every user open them. Staged by another user (a package build into a
// DESTDIR), they are that user's; packaging maps them to root.
namespace helper {

// The machine-wide files of scan/ that every user's scanApp opens at start.
extern const char *const kSharedFileNames[5];

// Run as root: whether every folder from / down to the one that holds path
// is root's and writable by nobody else unless it has the sticky bit,
// reached by descriptor. A link on the way is followed only when it is
// root's (in a folder that passed), and every folder its target leads
// through is judged by the same rule, ".." in a target included; at most
// 40 links. Otherwise a user could lead root's chown and chmod into
// any folder (a link in a DESTDIR below that user's home), so nothing may
// be made or changed: false with the folder or link in *folder and a short
// English reason in *why. A folder that does not exist yet ends the walk
// (root makes what is below).
bool held_by_root(const std::string &path, std::string *folder, std::string *why);

// Makes the folder when missing and gives it mode 1777; run as root, a
// folder of another owner becomes root's. A link or anything but a folder
// at the name is refused. False with a short English reason in *why.
bool install_shared_folder(const std::string &path, std::string *why);

// The scanning application's single-instance lock file among them.
extern const char kLockFileName[];

// Run as root: a shared file of scan/ that has a second name, or is a link,
// a FIFO, a folder or anything but a regular file, gives way to a new file
// of root's, mode 0666, made under a name of its own (O_EXCL) and renamed
// over it, which cuts a second name without looking for it. The new file
// holds the old bytes (at most kRepairCopyLimit) of a regular file that
// every user could read; a folder is first moved aside (remove_folder_at,
// emptied later), on its own file system only. The lock file is replaced only
// while this process holds the lock on the old one, and the new one is
// locked before the old lock goes: false with errno EAGAIN ("another
// process holds its lock") while another process holds it, which the
// caller names (LockHolder). True when nothing needed replacing; false with the
// reason otherwise. Root's start and the install both repair through it.
bool repair_shared_file(const std::string &path, std::string *why);
const std::size_t kRepairCopyLimit = 1024 * 1024;

// Makes the file when missing (mode 0666) and leaves an existing file's
// bytes alone (scanApp.conf holds every user's policies); run as root, it
// repairs the name first (repair_shared_file) and a leftover of another
// owner becomes root's. A link, a second name or anything but a regular
// file that is left is refused. False with the reason.
bool install_shared_file(const std::string &path, std::string *why);

// A user's login name, or the number when there is none.
using UserName = std::function<std::string(uid_t)>;

// What stands at a name, as every refusal and replacement names it: "a
// link", "a folder", "a FIFO", "a special file", "a file with a second
// name" or "a file".
std::string entry_kind(const struct stat &info);

// The tail of a refusal of the entry at name in the folder open at folder:
// ". It is KIND of the user NAME" and what the administrator does. The
// remedy follows from what keeps it there (what_blocks_move: umount,
// chattr -i or -a and where, a read-only file system); otherwise "Remove
// it, then install again" only when the install did not just try to move
// it (moveTried), since root's removal would fail the same way. Empty when
// nothing stands there.
std::string whose_entry(int folder, const char *name, bool moveTried, const UserName &userName);

} // namespace helper
