/*
 * Makes a fresh test folder under the first candidate base whose every ancestor only root or the
 * effective user can write, and removes it recursively on destruction. Bases are tried in order:
 * root's password-database home for root with ForOwnSaves, /run for root otherwise, then
 * XDG_RUNTIME_DIR and the home path.
 */
#include "TrustedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every folder from / down to path belongs to root or this user and takes
// no writes from group or others.
bool closedToOthers(const QString &path)
{
    // Symlinks are resolved so the real parents are checked; a missing path gives an empty string
    // and fails.
    QString folder = QFileInfo(path).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    for (;;) {
        struct stat info;
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0
            || (info.st_uid != 0 && info.st_uid != ::geteuid()) || (info.st_mode & (S_IWGRP | S_IWOTH)))
            return false;
        if (folder == QLatin1String("/"))
            return true;
        // path drops the last component: /home/u becomes /home, then /, which ends the loop.
        folder = QFileInfo(folder).path();
    }
}

} // namespace

TrustedFolder::TrustedFolder(Place place)
{
    QStringList bases;
    const struct passwd *root = ::getpwuid(0);
    if (::geteuid() == 0 && place == ForOwnSaves && root && root->pw_dir)
        bases << QFile::decodeName(root->pw_dir);
    else if (::geteuid() == 0)
        bases << QStringLiteral("/run");
    bases << qEnvironmentVariable("XDG_RUNTIME_DIR") << QDir::homePath();
    for (const QString &base : bases) {
        if (base.isEmpty() || !closedToOthers(base))
            continue;
        QByteArray name = QFile::encodeName(base + QStringLiteral("/vonu-test-XXXXXX"));
        // mkdtemp fills in XXXXXX and creates the folder 0700; chmod opens it to 0755 for other
        // users, and any failure tries the next base.
        if (!::mkdtemp(name.data()) || ::chmod(name.constData(), 0755) != 0)
            continue;
        m_path = QFile::decodeName(name);
        return;
    }
    m_why = QStringLiteral("no folder closed to other users to make one in (tried %1)").arg(bases.join(", "));
}

TrustedFolder::~TrustedFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

QString TrustedFolder::path(const QString &relative) const
{
    return relative.isEmpty() ? m_path : m_path + QLatin1Char('/') + relative;
}

bool TrustedFolder::folderOf(const QString &relative, uid_t uid, gid_t gid) const
{
    const QByteArray folder = QFile::encodeName(path(relative));
    // isValid comes first: with no folder, path(relative) would be a slash plus relative, from the
    // root.
    return isValid() && QDir().mkpath(path(relative)) && ::chown(folder.constData(), uid, gid) == 0
        && ::chmod(folder.constData(), 0755) == 0;
}
