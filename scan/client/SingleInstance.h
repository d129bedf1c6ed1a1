#pragma once

#include "SharedFile.h"

#include <string>

class LockHolder;

// One scanning application per machine: a write lock on the pid file, held
// for the life of the process.

// 1 when another process holds the lock on path, also on a file refused
// for use (a second name); 0 when this process now holds it and the file
// holds its pid and a NUL byte; -1 when the file cannot be opened or
// locked, with a short English reason in *why. With 1, *holder says who
// holds the lock, as far as can be told (this program and the installed
// bin/scanApp count as scanning applications). The lock itself is lockfile
// (SharedFile.h).
int already_running(const char *path, std::string *why = nullptr, LockHolder *holder = nullptr);
