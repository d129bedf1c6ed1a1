#include "SharedEntry.h"

#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <vector>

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
    std::vector<char> buffer(16384);
    struct passwd record;
    struct passwd *found = nullptr;
    if (::getpwuid_r(info.st_uid, &record, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        entry.owner = QString::fromLocal8Bit(found->pw_name);
    else
        entry.owner = QString::number(info.st_uid);
    return entry;
}
