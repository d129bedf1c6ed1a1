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

// True when one of the "lock:" lines of an fdinfo text is on the file, named
// as the kernel writes it ("MAJOR:MINOR:INODE", the numbers of the device in
// two hex digits at least).
bool holdsLockOn(const QByteArray &fdinfo, const QByteArray &file)
{
    for (const QByteArray &line : fdinfo.split('\n')) {
        if (!line.startsWith("lock:"))
            continue;
        for (const QByteArray &field : line.mid(5).simplified().split(' ')) {
            if (field == file)
                return true;
        }
    }
    return false;
}

// The first process other than this one with a descriptor that holds a lock
// on the file; 0 when none readable has.
qint64 findByFdinfo(const QByteArray &file)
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
            if (info->d_name[0] != '.' && holdsLockOn(readAt(::dirfd(infos), info->d_name), file)) {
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
    // An open-file-description lock has no process (-1); one of another pid
    // namespace shows as 0.
    qint64 pid = probe.l_pid;
    if (pid <= 0)
        pid = findByFdinfo(QByteArray::number(major(file.st_dev), 16).rightJustified(2, '0') + ':'
                           + QByteArray::number(minor(file.st_dev), 16).rightJustified(2, '0') + ':'
                           + QByteArray::number(static_cast<qulonglong>(file.st_ino)));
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

bool LockHolder::isOwnScanApp() const
{
    return kind == ScanApp && uid == static_cast<qint64>(::getuid());
}
