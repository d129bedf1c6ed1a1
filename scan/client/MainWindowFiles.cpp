// The shared files and folders of the scan window. scan/ and scan/tmp/ are
// root's, mode 1777: every user writes into them, nobody can swap another
// user's file, and another user's file can be written but not removed.
#include "MainWindow.h"

#include "ControlFiles.h"
#include "PrivateFolder.h"
#include "SharedFile.h"
#include "SharedInstall.h"
#include "StartupCheck.h"
#include "VonuPaths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void MainWindow::openSharedFiles()
{
    // Where the installer did not make it, the program does, as sticky as the installer would.
    helper::make_shared_folder(QFile::encodeName(VonuPaths::path(QStringLiteral("scan/tmp"))).toStdString());

    // The install makes them; one that cannot be opened is told, and the
    // window goes on without it.
    QStringList problems;
    for (const char *name : helper::kSharedFileNames) {
        QString problem;
        // The profile's own load tells the user about the profile, once.
        if (!chmodFileTo777(VonuPaths::path(QStringLiteral("scan/") + QLatin1String(name)), &problem)
            && std::strcmp(name, "scanApp.conf") != 0)
            problems << problem;
    }
    if (!problems.isEmpty())
        showOkBoxOnceUp(QMessageBox::Warning, errorTitle, problems.join(QLatin1Char('\n')));
}

// The name is kept; it changes no mode by name or by chmod: it opens path as
// a shared file of scan/ (made 0666 when missing, set to 0666 when this user
// owns it, refused as a link, a second name or not a regular file) and
// closes it again, or says which file and why.
bool MainWindow::chmodFileTo777(QString path, QString *problem)
{
    std::string why;
    const int fd = helper::open_shared_file(QFile::encodeName(path).constData(), O_RDONLY,
                                            helper::SharedCreate::IfMissing, &why);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    const QString text = StartupCheck::cannotOpen(path, QString::fromLocal8Bit(why.c_str()));
    std::fprintf(stderr, "scanApp: %s\n", text.toLocal8Bit().constData());
    if (problem)
        *problem = text;
    return false;
}

void MainWindow::removeControlFiles()
{
    ControlFiles::removeOwn();
}

namespace {

// Empties the folder open at fd (and takes fd) by descriptor: no link is
// followed, and a folder of another user is not entered, so a folder swapped
// for a link meanwhile never leads the removal elsewhere. Files, links and
// folders of another user stay and are counted in *others. A folder of our
// own goes once emptied (a job's or page list's folder of a crashed run).
void emptyFolder(int fd, const QString &shown, std::size_t *others)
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
        struct stat info;
        if (::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Root may unlink anything in the sticky folder: another user's
        // page file may still be in use by that user's scan.
        if (info.st_uid != ::geteuid()) {
            ++*others;
            continue;
        }
        const QString entryPath = shown + QLatin1Char('/') + QFile::decodeName(name);
        if (!S_ISDIR(info.st_mode)) {
            // A link goes as a link.
            if (::unlinkat(at, name, 0) != 0)
                qWarning() << "left behind:" << entryPath << std::strerror(errno);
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
        emptyFolder(child, entryPath, others);
        // Still the folder that was emptied; one that is not empty stays.
        struct stat now;
        if (::fstatat(at, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == info.st_dev
            && now.st_ino == info.st_ino && ::unlinkat(at, name, AT_REMOVEDIR) != 0 && errno != ENOTEMPTY
            && errno != EEXIST)
            qWarning() << "left behind:" << entryPath << std::strerror(errno);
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
    std::size_t others = 0;
    emptyFolder(fd, folder, &others);
    // One line, however many: another user may have left any number.
    if (others > 0)
        qWarning().noquote() << "left alone:" << others << "entries of other users in" << folder;
    return true;
}
