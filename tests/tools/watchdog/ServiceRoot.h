#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>

// A test install root for the watchdog: bin/vonuM9T4Service (the built
// service, or a stand-in script of that name whose heartbeat a test can stop),
// cfg/, and a log folder beside it.
class ServiceRoot
{
public:
    ServiceRoot();

    bool isValid() const;
    QString root() const;
    QString logDir() const;
    QString heartbeat() const;

    // The stand-in: a shell script named vonuM9T4Service that touches
    // cfg/service.hb every second while cfg/stop-beat does not exist;
    // ignoringTerm makes it carry on through SIGTERM.
    bool installStandIn(bool ignoringTerm = false);
    // A copy of the built service program.
    bool installProgram(const QString &built);
    void stopBeating(bool stop);

    QString log() const;
    // Log lines of the module MonitorService holding text.
    int logCount(const QString &text) const;
    // Log lines of the module MonitorService whose message is message.
    int messageCount(const QString &message) const;

    // Running processes of the service's name (zombies left out).
    static QList<qint64> servicePids();
    // Ends them with SIGKILL and waits until none is left; refuses (false)
    // unless this process is the first of its own PID namespace.
    static bool killServices();

private:
    QTemporaryDir m_dir;
};
