#pragma once

#include <QString>

// Who holds the lock another scanApp start was refused on, as far as the
// kernel tells and /proc shows to this user. A record lock (lockf, fcntl)
// comes with its process; an open-file-description lock, the kind scanApp
// takes, comes without one, and is looked for in the "lock:" lines of
// /proc/<pid>/fdinfo/<fd>: root sees every process there, a user only his
// own.
class LockHolder
{
public:
    enum Kind {
        Unnamed,      // no process found
        ScanApp,      // runs the caller's own program or the installed scanApp
        OtherProgram, // runs another program
        UnknownProgram // its program cannot be read (another user's process)
    };

    // The holder of a lock that conflicts with a write lock over the whole
    // file open at fd.
    static LockHolder of(int fd);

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
