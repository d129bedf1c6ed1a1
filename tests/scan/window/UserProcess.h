#pragma once

#include "SystemUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>

// Copies program to path, where every user may run it (the checkout may lie
// in a folder only root enters).
inline bool copyForUsers(const QString &program, const QString &path)
{
    return QDir().mkpath(QFileInfo(path).path())
           && ::chmod(QFile::encodeName(QFileInfo(path).path()).constData(), 0755) == 0 && QFile::copy(program, path)
           && ::chmod(QFile::encodeName(path).constData(), 0755) == 0;
}

// A program that runs as another user (setpriv) until it is ended: a lock
// holder, a scanning application. Leaks are not looked for: it is killed.
class UserProcess
{
public:
    ~UserProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    bool start(const SystemUser &user, const QString &program, const QStringList &arguments,
               QProcessEnvironment env)
    {
        env.remove(QStringLiteral("LSAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QFileInfo(program).path());
        process.start(setprivProgram(), setprivArguments(user, QStringList{program} + arguments));
        return process.waitForStarted(10000);
    }

    QProcess process;
};
