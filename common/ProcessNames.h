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
