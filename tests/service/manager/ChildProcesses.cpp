/*
 * Finds a process's children through /proc and uses them to end a test's service together with its
 * forked children.
 */
#include "ChildProcesses.h"

#include <QFile>
#include <QProcess>
#include <QString>

#include <signal.h>

QList<pid_t> childrenOf(qint64 pid)
{
    QList<pid_t> kids;
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &id : file.readAll().simplified().split(' ')) {
            if (!id.isEmpty())
                kids << static_cast<pid_t>(id.toLongLong());
        }
    }
    return kids;
}

void stopService(QProcess &service)
{
    if (service.state() != QProcess::Running)
        return;
    // Children are signalled first, because once the service is killed they are reparented and no
    // longer appear under its pid.
    for (pid_t child : childrenOf(service.processId()))
        kill(child, SIGTERM);
    service.kill();
    service.waitForFinished(5000);
}
