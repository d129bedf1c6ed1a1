#include "LockHolder.h"

#include "ProcessNames.h"
#include "UserName.h"

#include <QByteArray>
#include <QFile>

#include <array>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The first 4 KiB of the file at name below the folder open at dir (an
// fdinfo text); empty when it cannot be read.
QByteArray readAt(int dir, const char *name)
{
    const int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return QByteArray();
    std::array<char, 4096> buffer;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    return n > 0 ? QByteArray(buffer.data(), static_cast<int>(n)) : QByteArray();
}

// True when one of the "lock:" lines of an fdinfo text is the lock reported
// for the file.
bool holdsReportedLock(const QByteArray &fdinfo, const QByteArray &file, const struct flock &reported)
{
    for (const QByteArray &line : fdinfo.split('\n')) {
        if (LockHolder::isReportedLock(line, file, reported))
            return true;
    }
    return false;
}

// The first process other than this one with a descriptor that holds the
// lock reported for the file; 0 when none readable has.
qint64 findByFdinfo(const QByteArray &file, const struct flock &reported)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return 0;
    const qint64 self = ::getpid();
    qint64 found = 0;
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long long pid = std::strtoll(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        // Another user's fdinfo opens only for root; a process may end
        // meanwhile.
        const int infoDir = ::openat(::dirfd(proc), (QByteArray(entry->d_name) + "/fdinfo").constData(),
                                     O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (infoDir < 0)
            continue;
        DIR *infos = ::fdopendir(infoDir);
        if (!infos) {
            ::close(infoDir);
            continue;
        }
        while (const dirent *info = ::readdir(infos)) {
            if (info->d_name[0] != '.' && holdsReportedLock(readAt(::dirfd(infos), info->d_name), file, reported)) {
                found = pid;
                break;
            }
        }
        ::closedir(infos);
        if (found)
            break;
    }
    ::closedir(proc);
    return found;
}

} // namespace

LockHolder LockHolder::of(int fd, const QStringList &scanApps)
{
    LockHolder holder;
    struct flock probe;
    std::memset(&probe, 0, sizeof probe);
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    struct stat file;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK || ::fstat(fd, &file) != 0)
        return holder;
    // An open-file-description lock has no process (-1); a holder in another
    // pid namespace shows as 0. A record lock of this one has its process.
    qint64 pid = probe.l_pid;
    if (pid <= 0)
        pid = findByFdinfo(QByteArray::number(major(file.st_dev), 16).rightJustified(2, '0') + ':'
                               + QByteArray::number(minor(file.st_dev), 16).rightJustified(2, '0') + ':'
                               + QByteArray::number(static_cast<qulonglong>(file.st_ino)),
                           probe);
    const qint64 uid = pid > 0 ? realUserOf(pid) : -1;
    // Gone meanwhile.
    if (uid < 0)
        return holder;
    holder.pid = pid;
    holder.uid = uid;
    holder.user = userNameOf(uid);
    holder.program = programOf(pid);
    if (holder.program.isEmpty()) {
        holder.kind = UnknownProgram;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly))
            holder.program = QString::fromLocal8Bit(comm.read(64)).trimmed();
    } else {
        holder.kind = scanApps.contains(holder.program) ? ScanApp : OtherProgram;
    }
    return holder;
}

bool LockHolder::isReportedLock(const QByteArray &line, const QByteArray &file, const struct flock &reported)
{
    if (!line.startsWith("lock:"))
        return false;
    // "lock:\tID: CLASS MODE TYPE PID FILE START END", END being "EOF" for a
    // lock to the end of the file and beyond.
    const QList<QByteArray> fields = line.mid(5).simplified().split(' ');
    const int at = fields.indexOf(file);
    if (at < 4 || at + 2 >= fields.size())
        return false;
    const QByteArray &lockClass = fields.at(1);
    const bool classFits = reported.l_pid == -1 ? lockClass == "OFDLCK"
                                                : reported.l_pid == 0 && (lockClass == "POSIX" || lockClass == "OFDLCK");
    const QByteArray type = reported.l_type == F_RDLCK ? QByteArray("READ")
                            : reported.l_type == F_WRLCK ? QByteArray("WRITE")
                                                         : QByteArray();
    bool startRead = false;
    const qint64 start = fields.at(at + 1).toLongLong(&startRead);
    const QByteArray end = reported.l_len == 0 ? QByteArray("EOF")
                                               : QByteArray::number(qint64(reported.l_start) + reported.l_len - 1);
    return classFits && fields.at(at - 2) == type && startRead && start == reported.l_start
           && fields.at(at + 2) == end;
}

bool LockHolder::isOwnScanApp() const
{
    return kind == ScanApp && uid == static_cast<qint64>(::getuid());
}
