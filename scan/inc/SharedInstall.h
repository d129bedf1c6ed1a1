#pragma once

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
// reached by descriptor without following a link. Otherwise a user could
// lead root's chown and chmod into any folder (a link in a DESTDIR below
// that user's home), so nothing may be made or changed: false with the
// folder in *folder and a short English reason in *why. A folder that does
// not exist yet ends the walk (root makes what is below).
bool held_by_root(const std::string &path, std::string *folder, std::string *why);

// Makes the folder when missing and gives it mode 1777; run as root, a
// folder of another owner becomes root's. A link or anything but a folder
// at the name is refused. False with a short English reason in *why.
bool install_shared_folder(const std::string &path, std::string *why);

// Makes the file when missing (mode 0666) and leaves an existing file's
// bytes alone (scanApp.conf holds every user's policies); run as root, a
// leftover of another owner becomes root's, once open_shared_file has
// refused links and link counts other than 1. False with the reason.
bool install_shared_file(const std::string &path, std::string *why);

} // namespace helper
