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

// Removes the folder name in the folder open at folder with everything below
// it, by descriptor: no link is followed and no other file system entered
// (one mounted at name itself: false with errno EXDEV). False with errno set
// when name is no folder or is left behind.
bool remove_folder_at(int folder, const char *name);

// Appends the full path of every entry below dir (each directory before its
// contents when recursive). False when dir cannot be opened.
bool enum_directory(const char *dir, std::vector<std::string> &out, bool recursive);

} // namespace helper
