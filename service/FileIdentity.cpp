/*
 * Records what lstat reports for a path so that two records can be compared; two missing files
 * compare equal, whatever their other fields hold.
 */
#include "FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

namespace {

long long nanoseconds(const timespec &t)
{
    // Folds seconds and nanoseconds into one count, so 2 s and 5 ns give 2000000005.
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

} // namespace

FileIdentity FileIdentity::of(const QString &path)
{
    FileIdentity id;
    struct stat st {};
    // lstat describes a symbolic link itself, not its target.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return id;
    id.m_exists = true;
    id.m_dev = st.st_dev;
    id.m_ino = st.st_ino;
    id.m_size = st.st_size;
    id.m_mtimeNs = nanoseconds(st.st_mtim);
    id.m_ctimeNs = nanoseconds(st.st_ctim);
    return id;
}

bool FileIdentity::operator==(const FileIdentity &other) const
{
    if (m_exists != other.m_exists)
        return false;
    return !m_exists
           || (m_dev == other.m_dev && m_ino == other.m_ino && m_size == other.m_size
               && m_mtimeNs == other.m_mtimeNs && m_ctimeNs == other.m_ctimeNs);
}
