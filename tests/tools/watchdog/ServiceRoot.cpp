#include "ServiceRoot.h"

#include "ProcessNames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

const char kServiceName[] = "vonuM9T4Service";

const QByteArray kStandIn = "#!/bin/sh\n"
                            "# Stand-in of the monitor service: beats until told to stop.\n"
                            "while :; do\n"
                            "    [ -e \"$VONU_M9T4_ROOT/cfg/stop-beat\" ] || touch \"$VONU_M9T4_ROOT/cfg/service.hb\"\n"
                            "    sleep 1\n"
                            "done\n";

} // namespace

ServiceRoot::ServiceRoot()
{
    if (m_dir.isValid()) {
        QDir().mkpath(root() + "bin");
        QDir().mkpath(root() + "cfg");
        QDir().mkpath(logDir());
    }
}

bool ServiceRoot::isValid() const
{
    return m_dir.isValid();
}

QString ServiceRoot::root() const
{
    return m_dir.filePath("root") + '/';
}

QString ServiceRoot::logDir() const
{
    return m_dir.filePath("log") + '/';
}

QString ServiceRoot::heartbeat() const
{
    return root() + "cfg/service.hb";
}

bool ServiceRoot::installStandIn(bool ignoringTerm)
{
    QFile file(root() + "bin/" + kServiceName);
    QByteArray script = kStandIn;
    if (ignoringTerm)
        script.replace("while :", "trap '' TERM\nwhile :");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(script) != script.size())
        return false;
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool ServiceRoot::installProgram(const QString &built)
{
    const QString target = root() + "bin/" + kServiceName;
    QFile::remove(target);
    return QFile::copy(built, target);
}

void ServiceRoot::stopBeating(bool stop)
{
    const QString flag = root() + "cfg/stop-beat";
    if (stop)
        QFile(flag).open(QIODevice::WriteOnly);
    else
        QFile::remove(flag);
}

QString ServiceRoot::log() const
{
    QFile file(logDir() + "MonitorService.log");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int ServiceRoot::logCount(const QString &text) const
{
    int count = 0;
    for (const QString &line : log().split('\n', Qt::SkipEmptyParts)) {
        if (line.contains("] [MonitorService] [") && line.contains(text))
            ++count;
    }
    return count;
}

int ServiceRoot::messageCount(const QString &message) const
{
    int count = 0;
    for (const QString &line : log().split('\n', Qt::SkipEmptyParts)) {
        if (line.contains("] [MonitorService] [") && line.endsWith("] " + message))
            ++count;
    }
    return count;
}

QList<qint64> ServiceRoot::servicePids()
{
    // The stand-in's own children carry its name between fork and exec of
    // sleep; they are not services. The real service's listener child runs
    // the service program itself.
    const QList<qint64> named = processIdsNamed(QLatin1String(kServiceName));
    QList<qint64> pids;
    for (const qint64 pid : named) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        const QByteArray line = stat.open(QIODevice::ReadOnly) ? stat.read(4096) : QByteArray();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        if (!named.contains(fields.value(1).toLongLong()) || exe.endsWith(QLatin1String(kServiceName)))
            pids.append(pid);
    }
    return pids;
}

bool ServiceRoot::killServices()
{
    // Never outside a PID namespace of the test's own.
    if (::getpid() != 1)
        return false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        const QList<qint64> pids = servicePids();
        if (pids.isEmpty())
            return true;
        for (const qint64 pid : pids)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        QThread::msleep(50);
    }
    return false;
}
