// The shared files and folders of the scan window. scan/ and scan/tmp/ are
// root's, mode 1777: every user writes into them, nobody can swap another
// user's file, and another user's file can be written but not removed.
#include "MainWindow.h"

#include "VonuPaths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void MainWindow::openSharedFiles()
{
    // Where the installer did not make it, the program does, as sticky as the installer would.
    const QByteArray tmp = QFile::encodeName(VonuPaths::path(QStringLiteral("scan/tmp")));
    if (mkdir(tmp.constData(), 0777) == 0)
        chmod(tmp.constData(), 01777);

    for (const char *name : {"scan/auth", "scan/scanApp.conf", "scan/scanAppLog.log", "scan/vonudaemon.pid",
                             "scan/vonuLogDaemon.pid"})
        chmodFileTo777(VonuPaths::path(QString::fromLatin1(name)));
}

void MainWindow::chmodFileTo777(QString path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = open(name.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        qWarning() << "cannot open shared file" << path << std::strerror(errno);
        return;
    }
    struct stat info;
    // Only a regular file of our own gets its mode opened; another user's
    // file is already as open as its owner made it.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid()
        && (info.st_mode & 07777) != 0666)
        fchmod(fd, 0666);
    ::close(fd);
}

namespace {

// Empties the folder open at fd (and takes fd) by descriptor: no link is
// followed, and a folder of another user is not entered, so a folder swapped
// for a link meanwhile never leads the removal elsewhere. Files and links of
// another user stay.
void emptyFolder(int fd, const QString &shown)
{
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    const int at = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const QString entryPath = shown + QLatin1Char('/') + QFile::decodeName(name);
        struct stat info;
        if (::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(info.st_mode)) {
            // Root may unlink anything in the sticky folder: another user's
            // page file may still be in use by that user's scan.
            if (info.st_uid != ::geteuid()) {
                qWarning() << "left alone (another user's file):" << entryPath;
                continue;
            }
            // A link goes as a link.
            if (::unlinkat(at, name, 0) != 0)
                qWarning() << "left behind (another user's file?):" << entryPath;
            continue;
        }
        if (info.st_uid != ::geteuid()) {
            qWarning() << "left alone (another user's folder):" << entryPath;
            continue;
        }
        const int child = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        struct stat opened;
        if (child < 0)
            continue;
        if (::fstat(child, &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino
            || opened.st_uid != ::geteuid()) {
            ::close(child);
            continue;
        }
        emptyFolder(child, entryPath);
    }
    ::closedir(dir);
}

} // namespace

bool MainWindow::DelDir(const QString &path)
{
    if (path.isEmpty())
        return false;
    QString folder = path;
    // A trailing slash would let the open follow a link at the last name.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return true;
    emptyFolder(fd, folder);
    return true;
}
