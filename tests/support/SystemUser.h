#pragma once

#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

// A user of the system's list (nobody, daemon) for tests that act as another
// local user; found is false when there is none.
struct SystemUser
{
    uid_t uid = 0;
    gid_t gid = 0;
    bool found = false;
};

inline SystemUser systemUser(const char *name)
{
    SystemUser user;
    if (const passwd *entry = ::getpwnam(name)) {
        user.uid = entry->pw_uid;
        user.gid = entry->pw_gid;
        user.found = true;
    }
    return user;
}

// setpriv (util-linux), empty when it is not installed.
inline QString setprivProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("setpriv"));
}

// setpriv's arguments that run command as user, without supplementary groups.
inline QStringList setprivArguments(const SystemUser &user, const QStringList &command)
{
    return QStringList{QStringLiteral("--reuid=%1").arg(user.uid), QStringLiteral("--regid=%1").arg(user.gid),
                       QStringLiteral("--clear-groups"), QStringLiteral("--")}
           + command;
}

// Makes the calling process (a forked child of a test) user, real, effective
// and saved ids, without supplementary groups; false when it could not.
inline bool becomeUser(const SystemUser &user)
{
    return ::setgroups(0, nullptr) == 0 && ::setresgid(user.gid, user.gid, user.gid) == 0
           && ::setresuid(user.uid, user.uid, user.uid) == 0;
}
