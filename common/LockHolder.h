#pragma once

#include <QString>
#include <QStringList>

struct flock;

// Who holds the lock on scanApp's pid file, as far as the kernel tells and
// /proc shows to this user: for a start that was refused on it, and for
// root's install that cannot repair the file under it. A record lock (lockf,
// fcntl) of this pid namespace comes with its process; an open-file-description
// lock, the kind scanApp takes, comes without one, and so does a record lock
// of another pid namespace. Those are looked for in the "lock:" lines of
// /proc/<pid>/fdinfo/<fd>: root sees every process there, a user only his
// own. Only the lock the kernel reported counts there, since anybody who can
// open the file can put a flock (which never stops scanApp) beside it.
// scripts/run.d/lock-holder.py applies the same rule.
class LockHolder
{
public:
    enum Kind {
        Unnamed,      // no process found
        ScanApp,      // runs one of the scanning applications' program files
        OtherProgram, // runs another program
        UnknownProgram // its program cannot be read (another user's process)
    };

    // The holder of a lock that conflicts with a write lock over the whole
    // file open at fd (read-only will do). scanApps are the program files
    // that count as a scanning application, as /proc/<pid>/exe names them
    // (instancePrograms of ProcessNames.h).
    static LockHolder of(int fd, const QStringList &scanApps);

    // True when line, a "lock:" line of an fdinfo text, is the lock that
    // F_OFD_GETLK returned in reported for the file the kernel names file
    // ("MAJOR:MINOR:INODE"): its class, type, start and end. A flock or a
    // lease never is.
    static bool isReportedLock(const QByteArray &line, const QByteArray &file, const struct flock &reported);

    Kind kind = Unnamed;
    qint64 pid = 0;
    qint64 uid = -1;
    // The user's name, or the id when the user database has none.
    QString user;
    // The program's file, or its process name when the file cannot be read.
    QString program;

    // This user's own running scanApp: the ordinary second start.
    bool isOwnScanApp() const;
};
