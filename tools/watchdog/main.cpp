// vonuM9T4Watchdog: keeps the monitor service vonuM9T4Service running.

#include "GlobalLogger.h"
#include "ServiceWatchdog.h"

#include <QCoreApplication>

static GlobalLoggerInit s_loggerInit(MonitorService);

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (initGlobalLogger(MonitorService) != 0)
        return -1;
    VONU_LOG_INFO("Start watchdog, enable log");
    // With the defaults, the service restarts on every 3600th pass and gets 5000 ms after SIGTERM;
    // StartTask never returns.
    ServiceWatchdog watchdog;
    watchdog.StartTask();
}
