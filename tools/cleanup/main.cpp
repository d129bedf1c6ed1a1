// vonuM9T4Cleanup: removes the suite's CUPS queues at uninstallation.

#include "GlobalLogger.h"
#include "QueueCleanup.h"

#include <QCoreApplication>

static GlobalLoggerInit s_loggerInit(Monitor);

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (initGlobalLogger(Monitor) != 0)
        return -1;
    // 1 tells an uninstaller that queues of the suite may be left.
    return QueueCleanup::DeletePrinter() ? 0 : 1;
}
