#pragma once

#include "TrdGetPrinterStatus.h"

#include <QString>
#include <QThread>

class PrinterList;
class TrdDeviceManage;

// The service's device manager as a test runs it: an install root and log
// folder of the test's own, the loop on a thread of its own.
class ManagerRun
{
public:
    ManagerRun() = default;
    ~ManagerRun() { stop(); }
    ManagerRun(const ManagerRun &) = delete;
    ManagerRun &operator=(const ManagerRun &) = delete;

    // VONU_M9T4_ROOT is root, VONU_LOG_DIR root/log, and the logger of the
    // service's module writes there, not to the console.
    static bool useRoot(const QString &root);

    // Starts the loop. The manager, its workers and their threads live as
    // long as the process, as in the service.
    TrdDeviceManage *start(PrinterList *list, int passPeriodMs, const stStatusTiming &timing);
    // Ends the loop and the workers' loops, and removes the cancel queue so
    // the listener, asked to quit, leaves its receive. False when the thread did not end.
    bool stop();

private:
    TrdDeviceManage *m_manager = nullptr;
    QThread m_thread;
};
