#pragma once

#include "SystemUser.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

// Runs a built helper as another unprivileged user through setpriv. The
// checkout may sit in a folder only root can enter, so the program (a second
// name of it where it can) and the leak suppressions named in LSAN_OPTIONS
// are copied into a world-readable folder of their own first. The helper's
// whole standard error is kept in memory, and a failure's message carries it:
// nothing of the run outlives the UserRun.
class UserRun
{
public:
    UserRun();
    // False with the reason in *why (setpriv missing, copy failed).
    bool prepare(const QString &program, QString *why);
    // Runs the copy as user with the arguments and env; false when it did
    // not end in time.
    bool run(const SystemUser &user, const QStringList &arguments, QProcessEnvironment env, int timeoutMs);

    int exitCode = -1;
    bool normalExit = false;
    QByteArray out;
    // The whole standard error.
    QByteArray errors;
    bool succeeded() const { return normalExit && exitCode == 0; }
    // "exit N (normal); standard error: <it>", a long one cut in the middle.
    QString failure() const;

    // The suppression file that LSAN_OPTIONS text names, empty when none. A
    // value in single or double quotes is taken whole, blanks, colons and
    // all, as the sanitizer runtime reads it.
    static QString suppressionsIn(const QString &options);
    // The options with their suppressions replaced by path, quoted.
    static QString withSuppressions(const QString &options, const QString &path);

private:
    QTemporaryDir m_dir;
    QString m_program;
    QString m_setpriv;
    QString m_suppressions;
};
