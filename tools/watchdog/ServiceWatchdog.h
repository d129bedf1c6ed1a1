#pragma once

#include "ProcessNames.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

// Keeps the monitor service running: once a second it checks that the
// service runs and that its heartbeat file is fresh; when either fails, and
// in any case on every restartPasses-th pass, it ends the service's processes
// and starts the service again. The service's processes are this user's
// processes that run its installed program (processIdsRunning); another
// user's process, or another program of the same name, is never counted and
// never signalled.
class ServiceWatchdog
{
public:
    // restartPasses: the pass of the periodic restart (3600, about an hour);
    // endWaitMs: how long processes of the service get to end on SIGTERM
    // before they are killed.
    explicit ServiceWatchdog(int restartPasses = 3600, int endWaitMs = 5000);

    // Passes for ever, one second apart.
    [[noreturn]] void StartTask();

    // One pass, without the pause behind it; true when it restarted the
    // service.
    bool RunPass();

    // True when a process of the service runs: at least one, unlike the
    // service's own CheckIsRunning, which asks whether another one runs
    // besides itself. The process found last is looked at first, by its id,
    // start time, program and user; /proc is searched only when it is gone.
    bool CheckIsRunning();
    // True when the heartbeat file exists and is at most 9 seconds old (a
    // modification time in the future counts as fresh), and within 9 seconds
    // of starting the service, whose first beat may not be written yet.
    bool CheckServiceHeartbeat();

    // Passes since the last restart, this one included.
    int index() const { return m_iIndex; }

private:
    void RestartService();
    void EndService();
    void StartService();

    // Processes of the service that are still the ones found.
    QList<RunningProcess> stillRunning(const QList<RunningProcess> &processes) const;

    int m_iIndex = 0;
    const int m_iRestartPasses;
    const int m_iEndWaitMs;
    RunningProcess m_lastFound;
    QElapsedTimer m_sinceStart;
};
