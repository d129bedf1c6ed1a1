#pragma once

#include <atomic>
#include <chrono>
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

// All the emptying of one start, scan or install counts against one
// budget: a user working inside a tree being emptied can keep adding to it.
// One thread empties; another may stop it (at exit).
class RemovalBudget
{
public:
    enum class Stop { None, Entries, Time, Asked };

    explicit RemovalBudget(std::size_t entries = 2000000,
                           std::chrono::milliseconds time = std::chrono::seconds(120));
    RemovalBudget(const RemovalBudget &) = delete;
    RemovalBudget &operator=(const RemovalBudget &) = delete;

    // Counts one entry; whether the emptying may go on. The clock is read
    // once every 1024 entries.
    bool mayGoOn();
    // From any thread: every later mayGoOn says no.
    void stop() { m_asked = true; }
    Stop stoppedBy() const { return m_stop; }
    std::size_t entries() const { return m_entries; }
    // Which limit stopped it and after how much, in English; empty while
    // it may go on.
    std::string stopText() const;

private:
    const std::size_t m_limit;
    const std::chrono::milliseconds m_time;
    const std::chrono::steady_clock::time_point m_until;
    std::size_t m_entries = 0;
    Stop m_stop = Stop::None;
    std::atomic<bool> m_asked{false};
};

// prefix followed by count random letters and digits, for a name nobody can
// guess in a folder others write into; false when no random bytes came.
bool fresh_name(const std::string &prefix, std::size_t count, std::string *name);

// Frees the name of the folder name in the folder open at folder, whatever
// its depth: the folder is moved (renameat) into a new folder of this
// user's, mode 0700, made under a fresh hidden name in folder (its name in
// *aside). Nothing is emptied here: clear_aside_folders does that later,
// off the path of what was asked. No link is followed; one mounted at name
// is left (false with errno EXDEV), and so is one that an immutable or
// append-only flag on it or on folder keeps (EPERM), before anything is
// made. False with errno set when name is no folder or could not be moved
// aside (what_blocks_move says why).
bool remove_folder_at(int folder, const char *name, std::string *aside = nullptr);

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
// left. Never goes up by "..", so depth costs no descriptors; at most three
// are open. Each entry counts against budget. True when the folder is
// empty; otherwise how many entries are left and why, in English, in *left.
bool empty_folder(int fd, RemovalBudget &budget, std::string *left = nullptr);

// Empties and removes, each once, every aside folder of remove_folder_at's
// (this user's, closed to others) in the folder at path (opened without
// following a link), all under budget. True when none is left; otherwise
// each one left, by its path, with how many entries and why, in *left.
bool clear_aside_folders(const std::string &path, RemovalBudget &budget, std::string *left = nullptr);

// Appends the full path of every entry below dir (each directory before its
// contents when recursive). False when dir cannot be opened.
bool enum_directory(const char *dir, std::vector<std::string> &out, bool recursive);

} // namespace helper
