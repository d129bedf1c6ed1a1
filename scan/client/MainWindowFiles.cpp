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

void MainWindow::chmodDirTo777(QString path)
{
    // The save folder's path comes from the shared profile, which another
    // user can edit: never open a folder to everybody.
    if (!QFileInfo(path).isDir())
        QDir().mkpath(path);
}

bool MainWindow::DelDir(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo folder(path);
    if (!folder.isDir() || folder.isSymLink())
        return true;
    QDir dir(path);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Drives | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &entry : entries) {
        // A link goes as a link, never into the folder it points at.
        if (entry.isDir() && !entry.isSymLink()) {
            DelDir(entry.filePath());
        } else if (!dir.remove(entry.fileName())) {
            qWarning() << "left behind (another user's file?):" << entry.filePath();
        }
    }
    return true;
}
