// vonuM9T4Service: the monitor service. Publishes the suite's CUPS queues,
// polls their printers, cancels jobs on request and, in a forked child,
// starts the manual-duplex prompt whenever the duplex semaphore is posted.

#include "GlobalLogger.h"
#include "PrinterList.h"
#include "Semaphore.h"
#include "SingleInstance.h"
#include "TrdDeviceManage.h"
#include "VonuPaths.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <unistd.h>

static GlobalLoggerInit s_loggerInit(MonitorService);

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    if (CheckIsRunning())
        return 0;

    if (initGlobalLogger(MonitorService) != 0)
        return -1;

    // The key file only names the semaphore; it is never written.
    const QByteArray keyFile = QFile::encodeName(VonuPaths::path(QStringLiteral("sem_duplex_tamsuvel")));
    FILE *fp = std::fopen(keyFile.constData(), "a");
    if (!fp) {
        std::perror("Failed to create key file");
        return 1;
    }
    std::fclose(fp);

    const key_t key = ftok(keyFile.constData(), 'A');
    if (key == -1) {
        std::perror("ftok failed");
        return 1;
    }
    VONU_LOG_DEBUG("semaphore key id %d", static_cast<int>(key));

    // Never ends the service: without a set (another user's creations in
    // the way) the listener keeps trying while the workers run.
    global_semaphore = new Semaphore(key, 0, false);

    // Fork before any thread exists: the child is the duplex listener.
    const pid_t service = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The listener ends with the service however the service ends: left
        // behind, it would count as a running instance and stop every restart.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != service)
            _exit(0);
        VONU_LOG_DEBUG("Start semaphore_listener_process, enable log");
        global_semaphore->semaphore_listener_process();
        _exit(0);
    }
    if (pid < 0) {
        std::perror("fork failed");
        return 1;
    }

    VONU_LOG_INFO("Main service running...");
    PrinterList printerList;
    TrdDeviceManage manager(nullptr);
    manager.Init(&printerList);
    manager.SlotTaskStart();
    return app.exec();
}
