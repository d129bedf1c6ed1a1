#pragma once

#include <QString>

// Counts running processes by the name the kernel keeps for them
// (/proc/<pid>/comm): the first 15 characters of the executable's name,
// compared ignoring case.
int countProcessesNamed(const QString &name);

// True when another process of this program runs besides the caller.
bool CheckIsRunning();
