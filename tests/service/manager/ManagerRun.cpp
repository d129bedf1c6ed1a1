/*
 * Runs the device manager on a thread of its own for a test and shuts it down, keeping every
 * manager reachable through s_managers.
 */
#include "ManagerRun.h"

#include "CancelQueue.h"
#include "GlobalLogger.h"
#include "TrdDeviceManage.h"

#include <QDir>

#include <vector>

namespace {

// The manager never frees its workers and threads; kept here, they stay
// reachable until the process ends.
std::vector<TrdDeviceManage *> s_managers;

} // namespace

bool ManagerRun::useRoot(const QString &root)
{
    const QString log = root + QStringLiteral("/log");
    if (!QDir().mkpath(log))
        return false;
    qputenv("VONU_M9T4_ROOT", root.toLocal8Bit());
    qputenv("VONU_LOG_DIR", log.toLocal8Bit());
    if (initGlobalLogger(MonitorService) != 0)
        return false;
    globalLogger->setConsoleOutput(false);
    return true;
}

TrdDeviceManage *ManagerRun::start(PrinterList *list, int passPeriodMs, const stStatusTiming &timing)
{
    // No parent is given, which moveToThread needs. Init runs here on the test thread before the
    // move, and SlotTaskStart is queued so that it runs on m_thread.
    m_manager = new TrdDeviceManage(nullptr, passPeriodMs, timing);
    s_managers.push_back(m_manager);
    m_manager->Init(list);
    m_manager->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(m_manager, "SlotTaskStart", Qt::QueuedConnection);
    return m_manager;
}

bool ManagerRun::stop()
{
    if (!m_manager)
        return true;
    m_manager->SlotThreadQuit();
    emit m_manager->SgnThreadQuit();
    m_thread.quit();
    const bool ended = m_thread.wait(10000);
    // The queue is removed even when the wait timed out. Clearing m_manager makes a second stop(),
    // such as the destructor's, return true at once.
    CancelQueue::remove();
    m_manager = nullptr;
    return ended;
}
