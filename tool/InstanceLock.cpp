#include "InstanceLock.h"

#include "VonuPaths.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder at path (relative to at), opened, when it is this user's own:
// mode 0700 when strict, otherwise writable by nobody else. -1 when it is
// missing, a link (noLink) or fails the check.
int openOwnFolder(int at, const QByteArray &path, bool noLink, bool strict)
{
    const int fd = ::openat(at, path.constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noLink ? O_NOFOLLOW : 0));
    if (fd < 0)
        return -1;
    struct stat info;
    const bool own = ::fstat(fd, &info) == 0 && info.st_uid == ::getuid()
        && (strict ? (info.st_mode & 07777) == 0700 : (info.st_mode & 022) == 0);
    if (!own) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Folder
{
    int fd = -1;
    QString path;
};

Folder lockFolder()
{
    QStringList runtime;
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (xdg.startsWith(QLatin1Char('/')))
        runtime << xdg;
    runtime << QStringLiteral("/run/user/%1").arg(::getuid());
    for (const QString &dir : runtime) {
        const int fd = openOwnFolder(AT_FDCWD, QFile::encodeName(dir), true, true);
        if (fd >= 0)
            return {fd, dir};
    }
    // No session folder (a login without one, a container): the home's
    // cache folder, where no other user can write either.
    const QString home = qEnvironmentVariable("HOME");
    if (!home.startsWith(QLatin1Char('/')))
        return {};
    const int homeFd = openOwnFolder(AT_FDCWD, QFile::encodeName(home), false, false);
    if (homeFd < 0)
        return {};
    ::mkdirat(homeFd, ".cache", 0700);
    const int fd = openOwnFolder(homeFd, ".cache", true, false);
    ::close(homeFd);
    if (fd < 0)
        return {};
    return {fd, home + QStringLiteral("/.cache")};
}

} // namespace

InstanceLock::InstanceLock(const QString &name)
{
    const QString file = QStringLiteral("vonu-%1.lock").arg(name);
    if (!VonuPaths::isSafeName(file))
        return;
    const Folder folder = lockFolder();
    if (folder.fd < 0)
        return;
    m_path = folder.path + QLatin1Char('/') + file;
    const int fd = ::openat(folder.fd, QFile::encodeName(file).constData(),
                            O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    ::close(folder.fd);
    if (fd < 0)
        return;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        ::close(fd);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_fd = fd;
        m_state = Taken;
        return;
    }
    m_state = errno == EWOULDBLOCK ? Held : Unavailable;
    ::close(fd);
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
