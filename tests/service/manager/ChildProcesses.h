#pragma once

#include <QList>

class QProcess;

#include <sys/types.h>

// Process ids of the direct children of pid (from /proc), for ending a
// service and its forked listener in tests.
QList<pid_t> childrenOf(qint64 pid);

// Ends a monitor service started by a test: SIGTERM to its children (the
// duplex listener removes its semaphore then), then the service itself, which
// has no orderly end.
void stopService(QProcess &service);
