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

// Root's way with a folder at a control name (unlink refuses it): moved
// aside at once, whatever its depth. Emptying it is housekeeping, left to
// AsideEmptier once root's window is up, or to the next install.
bool removeFolder(const char *name)
{
    const int scan = openScan();
    if (scan < 0)
        return false;
    const bool removed = helper::remove_folder_at(scan, name);
    const int error = errno;
    ::close(scan);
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

// What keeps the folder at the control name name from moving aside, and
// the path that concerns.
helper::MoveBlock moveBlock(const char *name, QString *where)
{
    const int scan = openScan();
    if (scan < 0)
        return helper::MoveBlock::None;
    std::string at;
    const helper::MoveBlock block = helper::what_blocks_move(scan, name, &at);
    ::close(scan);
    *where = QFile::decodeName(at.c_str());
    return block;
}

} // namespace

bool ControlFiles::prepare(bool tamsu, bool https, QString *refusal)
{
    // Both must be as the job needs them, or the backend scans in the
    // wrong mode: a leftover of another user stops the job instead.
    InTheWay inTheWay;
    if (set(kTamsu, tamsu, &inTheWay) && set(kHttps, https, &inTheWay))
        return true;
    // One written before the refusal would stop the next user's scans.
    removeOwn();
    if (refusal)
        *refusal = inTheWayText(inTheWay);
    return false;
}

bool ControlFiles::set(const char *name, bool wanted, InTheWay *inTheWay)
{
    const QString path = controlPath(name);
    const QByteArray raw = QFile::encodeName(path);
    const bool root = ::geteuid() == 0;
    // Root may remove any file in the sticky folder: it frees the name
    // rather than write into a file somebody else made.
    if (!wanted || root) {
        if (::unlink(raw.constData()) != 0 && errno != ENOENT && !(root && errno == EISDIR && removeFolder(name))) {
            // Another user's leftover in the sticky folder, or a folder.
            inTheWay->name = name;
            inTheWay->why = QString::fromLocal8Bit(std::strerror(errno));
            qWarning() << "cannot remove" << path << inTheWay->why;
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
        inTheWay->name = name;
        inTheWay->why = QString::fromLocal8Bit(why.c_str());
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
}

QString ControlFiles::folderText(const InTheWay &inTheWay, const QString &owner)
{
    const QString path = controlPath(inTheWay.name);
    QString where;
    const helper::MoveBlock block = moveBlock(inTheWay.name, &where);
    // Nobody's start removes a mount point.
    if (block == helper::MoveBlock::Mount)
        return tr("Another file system is mounted at %1, in the way of this scan. The administrator unmounts it "
                  "(umount %1); then the scan can start.")
            .arg(path);
    if (::geteuid() != 0)
        return tr("The folder %1 of the user %2 is in the way of this scan. The administrator removes it by starting "
                  "the scanning application as root.")
            .arg(path, owner);
    // Root's own scan has just tried what root's start does: the remedy
    // follows from what stopped the move.
    switch (block) {
    case helper::MoveBlock::Mount:
        break;
    case helper::MoveBlock::ReadOnlyFileSystem:
        return tr("The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: the file system "
                  "of %3 is read-only. Once it is writable again, scan again.")
            .arg(path, owner, where);
    case helper::MoveBlock::Immutable:
        return tr("The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: %3 has the "
                  "immutable flag. Clear it (chattr -i %3), then scan again.")
            .arg(path, owner, where);
    case helper::MoveBlock::AppendOnly:
        return tr("The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: %3 has the "
                  "append-only flag. Clear it (chattr -a %3), then scan again.")
            .arg(path, owner, where);
    case helper::MoveBlock::ImmutableAppendOnly:
        return tr("The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: %3 has the "
                  "immutable and the append-only flag. Clear both (chattr -i -a %3), then scan again.")
            .arg(path, owner, where);
    case helper::MoveBlock::None:
        break;
    }
    // Such as no room for the aside folder: removing it by hand still works.
    return tr("The folder %1 of the user %2 is in the way of this scan and could not be moved aside (%3). Please "
              "remove it by hand (rm -rf --one-file-system %1), then scan again.")
        .arg(path, owner, inTheWay.why);
}

QString ControlFiles::inTheWayText(const InTheWay &inTheWay)
{
    const QString path = controlPath(inTheWay.name);
    const SharedEntry entry = SharedEntry::at(path);
    switch (entry.kind) {
    case SharedEntry::Missing:
        break;
    case SharedEntry::Folder:
        return folderText(inTheWay, entry.owner);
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
