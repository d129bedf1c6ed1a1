#include "ServiceWatchdog.h"

#include "GlobalLogger.h"
#include "VonuPaths.h"

#include <QDateTime>
#include <QElapsedTimer>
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

ServiceWatchdog::ServiceWatchdog(int restartPasses, int endWaitMs)
    : m_iRestartPasses(restartPasses), m_iEndWaitMs(endWaitMs)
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
    // A few small reads a second instead of every process in /proc.
    if (stillRuns(m_lastFound, VonuPaths::serviceProgram()))
        return true;
    m_lastFound = RunningProcess();
    for (const qint64 pid : processIdsRunning(VonuPaths::serviceProgram())) {
        if (runningProcess(pid, m_lastFound))
            return true;
    }
    m_lastFound = RunningProcess();
    VONU_LOG_ERROR("service not found!");
    return false;
}

bool ServiceWatchdog::CheckServiceHeartbeat()
{
    // A service just started has had no time to beat yet; judging it by the
    // old file would end it before its first pass, again and again on a slow
    // machine.
    if (m_sinceStart.isValid() && m_sinceStart.elapsed() <= kHeartbeatLimitS * 1000)
        return true;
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

QList<RunningProcess> ServiceWatchdog::stillRunning(const QList<RunningProcess> &processes) const
{
    QList<RunningProcess> running;
    for (const RunningProcess &process : processes) {
        if (stillRuns(process, VonuPaths::serviceProgram()))
            running.append(process);
    }
    return running;
}

void ServiceWatchdog::EndService()
{
    // The service and the duplex listener it forks; never another user's
    // process, nor another program of the same name.
    QList<RunningProcess> ending;
    for (const qint64 pid : processIdsRunning(VonuPaths::serviceProgram())) {
        RunningProcess process;
        if (!runningProcess(pid, process))
            continue;
        if (::kill(static_cast<pid_t>(pid), SIGTERM) == 0)
            ending.append(process);
        else if (errno != ESRCH)
            VONU_LOG_ERROR("cannot end %s %lld: %s", kServiceName, pid, std::strerror(errno));
    }
    // A stopped or traced process keeps its name through SIGTERM, and every
    // new service would take it for a running instance and end at once.
    QElapsedTimer waited;
    waited.start();
    while (!(ending = stillRunning(ending)).isEmpty() && waited.elapsed() < m_iEndWaitMs)
        QThread::msleep(100);
    // Only a process whose start time and program are still the ones seen
    // before SIGTERM: an id taken meanwhile by another process is left alone.
    for (const RunningProcess &process : stillRunning(ending)) {
        VONU_LOG_ERROR("%s %lld did not end within %d ms of SIGTERM: SIGKILL", kServiceName, process.pid,
                       m_iEndWaitMs);
        if (::kill(static_cast<pid_t>(process.pid), SIGKILL) != 0 && errno != ESRCH)
            VONU_LOG_ERROR("cannot kill %s %lld: %s", kServiceName, process.pid, std::strerror(errno));
    }
}

void ServiceWatchdog::StartService()
{
    // Detached, with nothing to read and nowhere to write: the service logs
    // into its own file.
    QProcess service;
    service.setProgram(VonuPaths::serviceProgram());
    service.setStandardInputFile(QProcess::nullDevice());
    service.setStandardOutputFile(QProcess::nullDevice());
    service.setStandardErrorFile(QProcess::nullDevice());
    m_sinceStart.start();
    if (!service.startDetached())
        VONU_LOG_ERROR("cannot start %s: %s", service.program().toUtf8().constData(),
                       service.errorString().toUtf8().constData());
}
