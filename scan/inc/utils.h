#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Small file-system helpers shared by the OFD writer and the scan-profile
// store. Paths are byte strings with '/' as the separator; failures come back
// as false, and the few diagnostics go to standard output.
namespace helper {

// dir and file joined with exactly one '/'; leading spaces and one leading
// '/' of file are dropped. A null file gives dir with a trailing '/'.
std::string combine_path_file(const char *dir, const char *file);

// The directory part of path, as POSIX dirname gives it.
std::string get_file_directory(const char *path);

// Creates path and every missing parent (mode 0777 before the umask).
// True when the directory exists afterwards.
bool create_directory(const char *path);

// create_directory(get_file_directory(path)).
bool create_file_directory(const char *path);

// Copies src to dest; when dest is a directory the copy keeps src's base
// name inside it. With overwrite an existing destination is removed first.
bool copy_file(const char *src, const char *dest, bool overwrite);

// Writes all size bytes at data to fd, again after a short write or an
// interruption; false on any error.
bool write_all(int fd, const void *data, size_t size);

// Replaces file with the size bytes at buff.
bool write_buffer_to_file(const char *file, const unsigned char *buff, unsigned int size);

bool delete_file(const char *file);

// Gives the file at from the name to, only where nothing (not even a
// dangling link) stands at to yet: renameat2 with RENAME_NOREPLACE, or link
// and unlink where the file system lacks it. Never a copy, so nothing is
// ever written through a link. False with errno set otherwise.
bool rename_no_replace(const char *from, const char *to);

// Removes dir with everything below it. Symbolic links inside are removed as
// links; whatever they point at is left alone.
bool delete_directory(const char *dir);

// How much one removal may do before it stops: a user working inside a
// tree being removed can keep adding to it.
struct RemovalLimit
{
    std::size_t entries = 2000000;
    unsigned seconds = 120;
};

// prefix followed by count random letters and digits, for a name nobody can
// guess in a folder others write into; false when no random bytes came.
bool fresh_name(const std::string &prefix, std::size_t count, std::string *name);

// Removes the folder name in the folder open at folder with everything below
// it, by descriptor, whatever its depth. The folder is first moved aside
// (renameat) into a new folder of this user's, mode 0700, made under a fresh
// hidden name in folder, so name is free at once; that one is then emptied
// with at most three descriptors open (empty_folder). No link is
// followed and no other file system entered (one mounted at name itself:
// false with errno EXDEV). False with errno set when name is no folder or
// could not be moved aside. What could not be removed stays in the aside
// folder: its name and what is left, in English, in *left (empty when all
// went).
bool remove_folder_at(int folder, const char *name, std::string *left = nullptr,
                      const RemovalLimit &limit = RemovalLimit());

// What keeps the folder at name in the folder open at folder from being
// moved aside, read after such a move failed. The flags are read as lsattr
// reads them (FS_IOC_GETFLAGS): EPERM alone cannot tell them apart.
enum class MoveBlock {
    None,               // nothing found: the move's own errno says why
    Mount,              // another file system is mounted at name: umount
    ReadOnlyFileSystem, // the file system holding folder is read-only
    Immutable,          // chattr -i
    AppendOnly,         // chattr -a
    ImmutableAppendOnly // chattr -i -a
};
// *where gets the path the block concerns: the entry at name or the
// folder itself, as /proc/self/fd names the folder (name alone, or ".",
// where it cannot).
MoveBlock what_blocks_move(int folder, const char *name, std::string *where);

// Empties the folder open at fd (kept open) without following a link: every
// folder in it gets its entries moved up into fd's folder (renameat) and
// goes once empty, other entries are unlinked where they are. A folder of
// another file system, or one holding what cannot be moved or removed, is
// left. Never goes up by "..", so depth costs no descriptors. True when
// the folder is empty; otherwise what is left, in English, in *left.
bool empty_folder(int fd, std::string *left = nullptr, const RemovalLimit &limit = RemovalLimit());

// Empties and removes every aside folder of remove_folder_at's (this user's,
// closed to others) that an earlier removal left in the folder open at
// folder. True when none is left; otherwise each one left and what it
// holds, in English, in *left.
bool clear_aside_folders(int folder, std::string *left = nullptr, const RemovalLimit &limit = RemovalLimit());
// The same in the folder at path (opened without following a link).
bool clear_aside_folders(const std::string &path, std::string *left = nullptr);

// Appends the full path of every entry below dir (each directory before its
// contents when recursive). False when dir cannot be opened.
bool enum_directory(const char *dir, std::vector<std::string> &out, bool recursive);

} // namespace helper
