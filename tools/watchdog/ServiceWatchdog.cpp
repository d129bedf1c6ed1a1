#include "ServiceWatchdog.h"

#include "GlobalLogger.h"
#include "ProcessNames.h"
#include "VonuPaths.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/types.h>

namespace {

const char kServiceName[] = "vonuM9T4Service";
const qint64 kHeartbeatLimitS = 9;

} // namespace

ServiceWatchdog::ServiceWatchdog(int restartPasses) : m_iRestartPasses(restartPasses)
{
}

void ServiceWatchdog::StartTask()
{
    for (;;) {
        RunPass();
        QThread::sleep(1);
    }
}

bool ServiceWatchdog::RunPass()
{
    ++m_iIndex;
    // The first condition that holds decides; the checks behind it are not run.
    const bool restart = m_iIndex >= m_iRestartPasses || !CheckIsRunning() || !CheckServiceHeartbeat();
    if (restart)
        RestartService();
    return restart;
}

bool ServiceWatchdog::CheckIsRunning()
{
    if (countProcessesNamed(QLatin1String(kServiceName)) > 0)
        return true;
    VONU_LOG_ERROR("service not found!");
    return false;
}

bool ServiceWatchdog::CheckServiceHeartbeat()
{
    const QFileInfo heartbeat(VonuPaths::path(QStringLiteral("cfg/service.hb")));
    if (heartbeat.exists()
        && heartbeat.lastModified().secsTo(QDateTime::currentDateTime()) <= kHeartbeatLimitS)
        return true;
    VONU_LOG_ERROR("heartbeat timeout!");
    return false;
}

void ServiceWatchdog::RestartService()
{
    VONU_LOG_DEBUG("run service, index = %d", m_iIndex);
    m_iIndex = 0;
    EndService();
    QThread::sleep(1);
    StartService();
}

void ServiceWatchdog::EndService()
{
    // Every process of the name: the service and the duplex listener it forks.
    const QList<qint64> pids = processIdsNamed(QLatin1String(kServiceName));
    for (const qint64 pid : pids) {
        if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0 && errno != ESRCH)
            VONU_LOG_ERROR("cannot end %s %lld: %s", kServiceName, pid, std::strerror(errno));
    }
}

void ServiceWatchdog::StartService()
{
    // Detached, with nothing to read and nowhere to write: the service logs
    // into its own file.
    QProcess service;
    service.setProgram(VonuPaths::path(QStringLiteral("bin/")) + QLatin1String(kServiceName));
    service.setStandardInputFile(QProcess::nullDevice());
    service.setStandardOutputFile(QProcess::nullDevice());
    service.setStandardErrorFile(QProcess::nullDevice());
    if (!service.startDetached())
        VONU_LOG_ERROR("cannot start %s: %s", service.program().toUtf8().constData(),
                       service.errorString().toUtf8().constData());
}
