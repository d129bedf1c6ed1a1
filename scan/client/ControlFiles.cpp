#include "ControlFiles.h"

#include "SharedFile.h"
#include "VonuPaths.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const char ControlFiles::kTamsu[] = "tamsu_ctrl.cfg";
const char ControlFiles::kHttps[] = "https_ctrl.cfg";

namespace {

QString controlPath(const char *name)
{
    return VonuPaths::path(QStringLiteral("scan/") + QLatin1String(name));
}

// The login name of uid, or the number when it has none.
QString userName(uid_t uid)
{
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// Removes the file at name when whose() accepts its owner; a folder there
// stays (unlink refuses it).
template <typename Accept>
void removeWhere(Accept whose)
{
    for (const char *name : {ControlFiles::kTamsu, ControlFiles::kHttps}) {
        const QByteArray raw = QFile::encodeName(controlPath(name));
        struct stat info;
        if (::lstat(raw.constData(), &info) == 0 && !S_ISDIR(info.st_mode) && whose(info.st_uid)
            && ::unlink(raw.constData()) != 0 && errno != ENOENT)
            qWarning() << "cannot remove" << raw << std::strerror(errno);
    }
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
        if (::unlink(raw.constData()) != 0 && errno != ENOENT) {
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
    removeWhere([self](uid_t owner) { return owner == self; });
}

void ControlFiles::removeLeftovers()
{
    const uid_t self = ::geteuid();
    removeWhere([self](uid_t owner) { return self == 0 || owner == self; });
}

QString ControlFiles::inTheWayText(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return tr("The file %1 is in the way and cannot be replaced. Please ask the administrator to remove it.")
            .arg(path);
    return tr("The file %1 of the user %2 is in the way of this scan and cannot be replaced. %2 removes it by "
              "starting the scanning application, or the administrator can remove it.")
        .arg(path, userName(info.st_uid));
}
