/*
 * Classifies the path with lstat, never following a link, as a folder, another non-regular entry,
 * a file with several links or a plain file, and records the owner's name; a failed lstat leaves
 * Missing.
 */
#include "SharedEntry.h"

#include "UserName.h"

#include <QFile>

#include <sys/stat.h>

SharedEntry SharedEntry::at(const QString &path)
{
    SharedEntry entry;
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return entry;
    entry.kind = S_ISDIR(info.st_mode)   ? Folder
                 : !S_ISREG(info.st_mode) ? Other
                 : info.st_nlink != 1     ? SecondName
                                          : File;
    entry.owner = userNameOf(info.st_uid);
    return entry;
}
