#pragma once

#include <string>

namespace helper {

// Makes a missing folder that every user writes into (scan/tmp/) as the
// installer does: 1777, by descriptor; an existing one is left as it is.
void make_shared_folder(const std::string &path);

// A folder of this process alone below a folder every user writes into
// (scan/tmp/): made by mkdtemp with mode 0700, so no other user can plant,
// read or take a name in it. It goes with everything in it when the object
// does.
class PrivateFolder
{
public:
    enum Failure {
        None,
        // The parent is not root's or this user's, or others can write it
        // and it lacks the sticky bit: they could swap the folder or its
        // files.
        UnsafeParent,
        // mkdtemp failed (full disk, no permission); errno() tells.
        NotMade,
    };

    // Makes "<parent>/<prefix>XXXXXX". A missing parent is made as the
    // installer makes it (1777), below its own existing parent.
    PrivateFolder(const std::string &parent, const std::string &prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder &) = delete;
    PrivateFolder &operator=(const PrivateFolder &) = delete;

    bool isValid() const { return !m_path.empty(); }
    // Without a trailing '/'; empty when not made.
    const std::string &path() const { return m_path; }
    Failure failure() const { return m_failure; }
    int error() const { return m_errno; }
    // Removes the folder when nothing is in it; true when it is gone.
    bool removeIfEmpty();

    // Whether path (not followed through a link) is a folder of root or of
    // this user that nobody else can write, or that has the sticky bit.
    static bool safeParent(const std::string &path);

private:
    std::string m_path;
    Failure m_failure = None;
    int m_errno = 0;
};

} // namespace helper
