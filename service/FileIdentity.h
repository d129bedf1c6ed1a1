#pragma once

#include <QString>

#include <sys/types.h>

// Which file stands at a path, and whether it was changed since: device,
// inode, size, modification and change time. Equal identities mean nobody
// has replaced or written the file in between (a change of mode counts too).
class FileIdentity
{
public:
    // The file at path now; an empty identity when there is none.
    static FileIdentity of(const QString &path);

    bool isEmpty() const { return !m_exists; }
    bool operator==(const FileIdentity &other) const;
    bool operator!=(const FileIdentity &other) const { return !(*this == other); }

private:
    bool m_exists = false;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    off_t m_size = 0;
    long long m_mtimeNs = 0;
    long long m_ctimeNs = 0;
};
