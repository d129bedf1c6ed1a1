#pragma once

#include <cstddef>
#include <functional>
#include <string>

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
// at the name is refused. beforeOpening, when given, runs on the folder's
// descriptor while no other user can write into it yet (a folder just made
// is 0700) and may refuse. False with a short English reason in *why.
bool install_shared_folder(const std::string &path, std::string *why,
                           const std::function<bool(int folder)> &beforeOpening = nullptr);

// Takes name in the folder open at folder for this user before others may
// write there: a missing one is made (a folder 0755, an empty file 0644),
// one that stands there is kept only when it is this user's, of that kind,
// not a link and (a file) with one name. False with the reason.
bool claim_install_name(int folder, const char *name, bool isFolder, std::string *why);

// The scanning application's single-instance lock file among them.
extern const char kLockFileName[];

// Run as root: a shared file of scan/ that has a second name, or is a link,
// a FIFO, a folder or anything but a regular file, gives way to a new file
// of root's, mode 0666, made under a name of its own (O_EXCL) and renamed
// over it, which cuts a second name without looking for it. The new file
// holds the old bytes (at most kRepairCopyLimit) of a regular file that
// every user could read; a folder goes first with what it holds, by
// descriptor, on its own file system only. The lock file is replaced only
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

} // namespace helper
