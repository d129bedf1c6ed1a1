#include "ControlFiles.h"

#include "SharedEntry.h"
#include "SharedFile.h"
#include "VonuPaths.h"
#include "utils.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char ControlFiles::kTamsu[] = "tamsu_ctrl.cfg";
const char ControlFiles::kHttps[] = "https_ctrl.cfg";

namespace {

QString controlPath(const char *name)
{
    return VonuPaths::path(QStringLiteral("scan/") + QLatin1String(name));
}

int openScan()
{
    return ::open(QFile::encodeName(VonuPaths::path(QStringLiteral("scan"))).constData(),
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// What a removal could not take stays in its aside folder, closed to
// users; the next start of root's tries again.
void warnLeft(const std::string &left)
{
    if (!left.empty())
        qWarning().noquote() << "left in" << VonuPaths::path(QStringLiteral("scan")) + QLatin1Char('/')
                                 + QString::fromStdString(left)
                             << "- removed at root's next start, or by hand with rm -rf --one-file-system";
}

// Root's way with a folder at a control name (unlink refuses it): moved
// aside at once, whatever its depth, then emptied by descriptor.
bool removeFolder(const char *name)
{
    const int scan = openScan();
    if (scan < 0)
        return false;
    std::string left;
    const bool removed = helper::remove_folder_at(scan, name, &left);
    const int error = errno;
    ::close(scan);
    warnLeft(left);
    errno = error;
    return removed;
}

// Removes the entry at each name when whose() accepts its owner; a folder
// only where folders is set.
template <typename Accept>
void removeWhere(Accept whose, bool folders)
{
    for (const char *name : {ControlFiles::kTamsu, ControlFiles::kHttps}) {
        const QByteArray raw = QFile::encodeName(controlPath(name));
        struct stat info;
        if (::lstat(raw.constData(), &info) != 0 || !whose(info.st_uid))
            continue;
        const bool removed = S_ISDIR(info.st_mode) ? !folders || removeFolder(name) : ::unlink(raw.constData()) == 0;
        if (!removed && errno != ENOENT)
            qWarning() << "cannot remove" << raw << std::strerror(errno);
    }
}

// Whether path is a folder of another file system than scan/'s.
bool mountPoint(const QString &path)
{
    struct stat scan;
    struct stat at;
    return ::stat(QFile::encodeName(VonuPaths::path(QStringLiteral("scan"))).constData(), &scan) == 0
           && ::lstat(QFile::encodeName(path).constData(), &at) == 0 && S_ISDIR(at.st_mode) && at.st_dev != scan.st_dev;
}

} // namespace

bool ControlFiles::prepare(bool tamsu, bool https, QString *refusal)
{
    // Both must be as the job needs them, or the backend scans in the
    // wrong mode: a leftover of another user stops the job instead.
    QString inTheWay;
    if (set(kTamsu, tamsu, &inTheWay) && set(kHttps, https, &inTheWay))
        return true;
    // One written before the refusal would stop the next user's scans.
    removeOwn();
    if (refusal)
        *refusal = inTheWayText(inTheWay);
    return false;
}

bool ControlFiles::set(const char *name, bool wanted, QString *inTheWay)
{
    const QString path = controlPath(name);
    const QByteArray raw = QFile::encodeName(path);
    const bool root = ::geteuid() == 0;
    // Root may remove any file in the sticky folder: it frees the name
    // rather than write into a file somebody else made.
    if (!wanted || root) {
        if (::unlink(raw.constData()) != 0 && errno != ENOENT && !(root && errno == EISDIR && removeFolder(name))) {
            // Another user's leftover in the sticky folder, or a folder.
            qWarning() << "cannot remove" << path << std::strerror(errno);
            *inTheWay = path;
            return false;
        }
        if (!wanted)
            return true;
    }
    std::string why;
    int fd = -1;
    if (root) {
        // A file another user made at the freed name meanwhile stops the job.
        fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0)
            why = std::strerror(errno);
        else
            ::fchmod(fd, 0666);
    } else {
        // Another user's leftover open to all is written in place; a FIFO,
        // a link or a second name is refused.
        fd = helper::open_shared_file(raw.constData(), O_WRONLY, helper::SharedCreate::IfMissing, &why);
    }
    bool written = false;
    if (fd >= 0) {
        written = ::ftruncate(fd, 0) == 0 && ::write(fd, "1", 1) == 1;
        if (!written)
            why = std::strerror(errno);
        ::close(fd);
    }
    if (!written) {
        qWarning() << "cannot write" << path << why.c_str();
        *inTheWay = path;
    }
    return written;
}

void ControlFiles::removeOwn()
{
    // Only our own: run as root, unlink would take another user's too.
    const uid_t self = ::geteuid();
    removeWhere([self](uid_t owner) { return owner == self; }, false);
}

void ControlFiles::removeLeftovers()
{
    const uid_t self = ::geteuid();
    removeWhere([self](uid_t owner) { return self == 0 || owner == self; }, self == 0);
    // What earlier removals of root's left aside (scan/.vonu-aside-*).
    const int scan = self == 0 ? openScan() : -1;
    if (scan >= 0) {
        std::string left;
        helper::clear_aside_folders(scan, &left);
        ::close(scan);
        warnLeft(left);
    }
}

QString ControlFiles::inTheWayText(const QString &path)
{
    const SharedEntry entry = SharedEntry::at(path);
    switch (entry.kind) {
    case SharedEntry::Missing:
        break;
    case SharedEntry::Folder:
        // Nobody's start removes a mount point.
        if (mountPoint(path))
            return tr("Another file system is mounted at %1, in the way of this scan. The administrator unmounts it "
                      "(umount %1); then the scan can start.")
                .arg(path);
        // Root's own scan has just tried what root's start does.
        if (::geteuid() == 0)
            return tr("The folder %1 of the user %2 is in the way of this scan and could not be moved aside. Please "
                      "remove it by hand (rm -rf --one-file-system %1), then scan again.")
                .arg(path, entry.owner);
        return tr("The folder %1 of the user %2 is in the way of this scan. The administrator removes it by starting "
                  "the scanning application as root.")
            .arg(path, entry.owner);
    case SharedEntry::SecondName:
        return tr("The file %1 has a second name (a hard link) and is in the way of this scan. The administrator "
                  "removes it by starting the scanning application as root.")
            .arg(path);
    case SharedEntry::File:
    case SharedEntry::Other:
        return tr("The file %1 of the user %2 is in the way of this scan and cannot be replaced. %2 removes it by "
                  "starting the scanning application, or the administrator can remove it.")
            .arg(path, entry.owner);
    }
    return tr("The file %1 is in the way and cannot be replaced. Please ask the administrator to remove it.")
        .arg(path);
}
