#pragma once

#include <QString>

// Keeps the monitor service running: once a second it checks that a process
// of the service's name runs and that its heartbeat file is fresh; when
// either fails, and in any case on every restartPasses-th pass, it ends every
// process of that name and starts the service again.
class ServiceWatchdog
{
public:
    // restartPasses: the pass of the periodic restart (3600, about an hour).
    explicit ServiceWatchdog(int restartPasses = 3600);

    // Passes for ever, one second apart.
    [[noreturn]] void StartTask();

    // One pass, without the pause behind it; true when it restarted the
    // service.
    bool RunPass();

    // True when a process of the service's name runs.
    bool CheckIsRunning();
    // True when the heartbeat file exists and is at most 9 seconds old (a
    // modification time in the future counts as fresh).
    bool CheckServiceHeartbeat();

    // Passes since the last restart, this one included.
    int index() const { return m_iIndex; }

private:
    void RestartService();
    void EndService();
    void StartService();

    int m_iIndex = 0;
    const int m_iRestartPasses;
};
