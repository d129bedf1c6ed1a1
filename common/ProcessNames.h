#pragma once

#include <QList>
#include <QString>

// Running processes found by the name the kernel keeps for them
// (/proc/<pid>/comm): the first 15 bytes of the executable's name, compared
// ignoring letter case. A process that ended but is not reaped yet does not
// run and is left out. No shell, no temporary file.

// Process ids of the processes of that name.
QList<qint64> processIdsNamed(const QString &name);

// How many processes of that name run.
int countProcessesNamed(const QString &name);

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

// True while the process found earlier still runs under that name: same id,
// same start time, same name.
bool stillRuns(const RunningProcess &process, const QString &name);
