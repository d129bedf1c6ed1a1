#include "InstanceCheck.h"

#include "VonuPaths.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The kernel keeps 15 bytes of a process name.
constexpr int kCommLength = 15;

QString commName(const QString &name)
{
    return QString::fromLocal8Bit(name.toLocal8Bit().left(kCommLength));
}

// Binds an abstract Unix socket named after the user and the program. The
// kernel frees the name when the process ends, however it ends; no file is
// involved. The socket is close-on-exec, so programs we start do not inherit
// the lock.
bool takeInstanceLock(const QString &name)
{
    static int lockFd = -1;
    if (lockFd >= 0)
        return true;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const QByteArray key = "vonu-single-instance/" + QByteArray::number(::getuid()) + '/'
                           + commName(name).toLower().toUtf8();
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const size_t len = std::min(static_cast<size_t>(key.size()), sizeof(addr.sun_path) - 1);
    std::memcpy(addr.sun_path + 1, key.constData(), len);
    const socklen_t addrLen = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + len);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), addrLen) != 0) {
        ::close(fd);
        return false;
    }
    lockFd = fd;
    return true;
}

} // namespace

bool CheckIsRunning()
{
    // Lock first, then look: whichever of two simultaneous starts holds the
    // lock runs, and the other one finds it and stops. Any user can bind any
    // abstract name, so a taken lock alone proves nothing: only a process of
    // this user running this program (or the installed one) does.
    if (takeInstanceLock(QCoreApplication::applicationName()))
        return false;
    return otherInstanceRuns(VonuPaths::path(QStringLiteral("bin/vonuM9T4Tool")));
}

bool CheckIsHide(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLatin1(argv[i]).compare(QLatin1String("-hide"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
