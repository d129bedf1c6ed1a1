#pragma once

#include <QString>

#include <sys/types.h>

// A fresh folder that only root and this user can write, as every folder
// above it: the save folder check takes folders below it, which it refuses
// anywhere below /tmp. As root it lies in /run (root's, 0755), where other
// users of a test can reach their folders; otherwise in XDG_RUNTIME_DIR or
// HOME. Removed with everything in it when the object goes.
class TrustedFolder
{
public:
    enum Place {
        // Where other users of a test can reach folders handed to them.
        ForUsers,
        // Where this user's own saves may go: for root that is inside
        // root's home of the password database, whatever HOME says.
        ForOwnSaves,
    };

    explicit TrustedFolder(Place place = ForUsers);
    ~TrustedFolder();
    TrustedFolder(const TrustedFolder &) = delete;
    TrustedFolder &operator=(const TrustedFolder &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    // Why there is none.
    QString why() const { return m_why; }
    QString path(const QString &relative = QString()) const;
    // Makes relative (with its parents) and hands the last folder to the
    // user, mode 0755; false when it cannot.
    bool folderOf(const QString &relative, uid_t uid, gid_t gid) const;

private:
    QString m_path;
    QString m_why;
};
