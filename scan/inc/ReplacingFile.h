#pragma once

#include <string>

namespace helper {

// A file written under a new name beside its final name and renamed over it
// once whole: a link or file at the final name is replaced, never written
// through, and a failed write leaves what was there. The new file is made
// with O_EXCL; it takes the mode of a regular file it replaces (else 0666
// less the umask). Not committed, it is removed.
class ReplacingFile
{
public:
    explicit ReplacingFile(const std::string &finalName);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Makes the new file; false when it cannot be made.
    bool open();
    int fd() const { return m_fd; }
    // A name of the open new file for libraries that open by name.
    std::string fdPath() const;
    bool write(const void *data, size_t size);
    // Syncs and closes the new file and renames it over the final name.
    bool commit();
    // As commit, for a document that is not whole: it takes the final name
    // only where nothing stands there yet, so it never replaces an earlier
    // document; false (and the new file removed) otherwise.
    bool commitIfNew();

private:
    // Syncs and closes the new file; false when that failed or none is open.
    bool closeNew();
    void discard();

    std::string m_final;
    std::string m_temp;
    int m_fd = -1;
};

// text as the whole new content of path, the same way.
bool replace_file(const std::string &path, const std::string &text);

} // namespace helper
