#pragma once

#include <QList>
#include <QString>

// Running processes, found without a shell or a temporary file. A process
// that ended but is not reaped yet does not run and is left out.
//
// Two rules:
// - by name (/proc/<pid>/comm): the first 15 bytes of the executable's name,
//   compared ignoring letter case. Any user may start a program of any name.
// - by program: processes of the caller's own user (real and effective user
//   id) whose /proc/<pid>/exe is the program's file, also with the
//   " (deleted)" the kernel adds once the file was replaced (an upgrade).
//   A link that cannot be read means "not this program". The monitor
//   service's single-instance check and the watchdog use this rule, so
//   another user's process, or another program that merely shares the name,
//   is never counted and never signalled.

// Process ids of the processes of that name.
QList<qint64> processIdsNamed(const QString &name);

// How many processes of that name run.
int countProcessesNamed(const QString &name);

// Process ids of the caller's user's processes that run program (a path).
QList<qint64> processIdsRunning(const QString &program);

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
