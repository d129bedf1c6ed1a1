#pragma once

#include <QList>

#include <sys/types.h>

// Process ids of the direct children of pid (from /proc), for ending a
// service and its forked listener in tests.
QList<pid_t> childrenOf(qint64 pid);
