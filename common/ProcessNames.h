#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Running processes, found without a shell or a temporary file. A process
// that ended but is not reaped yet does not run and is left out.
//
// Two rules:
// - by name (/proc/<pid>/comm): the first 15 bytes of the executable's name,
//   compared ignoring letter case. Any user may start a program of any name,
//   so no program of the suite decides anything by it; tests and the
//   watchdog's tests look processes up with it.
// - by program and user: processes of the caller's own user (real and
//   effective user id) whose /proc/<pid>/exe is the program's file, also with
//   the " (deleted)" the kernel adds once the file was replaced (an upgrade).
//   A link that cannot be read means "not this program". The single-instance
//   checks of the monitor service and the print assistant (the installed
//   program or the caller's own, /proc/self/exe) and the watchdog (the
//   installed service) use this rule, so another user's process, or another
//   program that merely shares the name, is never counted and never
//   signalled. A process found once is known again by its id and start time.

// Process ids of the processes of that name.
QList<qint64> processIdsNamed(const QString &name);

// How many processes of that name run.
int countProcessesNamed(const QString &name);

// Process ids of the caller's user's processes that run program (a path).
QList<qint64> processIdsRunning(const QString &program);

// The caller's own program as /proc/self/exe names it (without the
// " (deleted)" of a replaced file); empty when the link cannot be read.
QString ownProgram();

// The program /proc/<pid>/exe names (without the " (deleted)" of a replaced
// file); empty when the link cannot be read (ended, or another user's
// process for a caller other than root).
QString programOf(qint64 pid);

// The files that are the caller's own program: its own and the installed
// one (a path), as /proc/<pid>/exe names them.
QStringList instancePrograms(const QString &installed);

// The real user id of the process; -1 when it cannot be read.
qint64 realUserOf(qint64 pid);

// True when a process other than the caller, of the caller's user, runs the
// caller's own program or the installed one (a path): another instance, be
// it started from the install root, a build tree or another copy.
bool otherInstanceRuns(const QString &installed);

// One process as found at one time. A pid alone may name another process
// later: the kernel hands out ids again once they are free.
struct RunningProcess
{
    qint64 pid = 0;
    quint64 startTime = 0; // field 22 of /proc/<pid>/stat, clock ticks since boot
};

// The process of that id as it runs now; false when none runs (gone, or ended
// and not reaped).
bool runningProcess(qint64 pid, RunningProcess &process);

// True while the process found earlier still runs program as the caller's
// user: same id, same start time, same program and user.
bool stillRuns(const RunningProcess &process, const QString &program);
