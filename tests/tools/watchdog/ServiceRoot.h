#pragma once

#include "SystemUser.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A test install root for the watchdog: bin/vonuM9T4Service (the built
// service, or a stand-in program whose heartbeat a test can stop), cfg/, and
// a log folder beside it. Every user can reach it, so another user can run
// its programs.
class ServiceRoot
{
public:
    ServiceRoot();

    bool isValid() const;
    QString root() const;
    QString logDir() const;
    QString heartbeat() const;

    // The stand-in (VONU_SERVICE_STANDIN, tests/tools/watchdog/
    // service_standin.cpp): touches cfg/service.hb every second while
    // cfg/stop-beat does not exist; ignoringTerm makes the ones started from
    // now on carry on through SIGTERM.
    bool installStandIn(bool ignoringTerm = false);
    // A copy of the built service program.
    bool installProgram(const QString &built);
    void stopBeating(bool stop);

    QString log() const;
    // Log lines of the module MonitorService holding text.
    int logCount(const QString &text) const;
    // Log lines of the module MonitorService whose message is message.
    int messageCount(const QString &message) const;

    // Another program of the service's name: a copy of sleep called
    // vonuM9T4Service outside bin/, which every user can run.
    QString otherProgramOfTheName();

    // Starts command detached, as user when one is given (setpriv); its
    // process id, 0 when it did not start.
    static qint64 startDetached(const QStringList &command, const SystemUser *user = nullptr);

    // Running services: this user's processes that run a bin/vonuM9T4Service
    // (zombies left out).
    static QList<qint64> servicePids();
    // Ends every process of the service's name with SIGKILL, whoever runs it,
    // and waits until none is left; refuses (false) unless this process is
    // the first of its own PID namespace.
    static bool killServices();

private:
    QTemporaryDir m_dir;
};
