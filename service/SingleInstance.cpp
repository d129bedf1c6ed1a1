#include "SingleInstance.h"

#include "ProcessNames.h"
#include "VonuPaths.h"

#include <unistd.h>

bool CheckIsRunning()
{
    const QList<qint64> running = processIdsRunning(VonuPaths::serviceProgram());
    for (const qint64 pid : running) {
        if (pid != ::getpid())
            return true;
    }
    return false;
}
