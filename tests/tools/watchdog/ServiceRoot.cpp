#include "ServiceRoot.h"

#include "ProcessNames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kServiceName[] = "vonuM9T4Service";

bool copyExecutable(const QString &from, const QString &to)
{
    // The old file is removed first because QFile::copy does not overwrite. The copy is then made
    // 0755 so another user can run it; the result is true only when both the copy and the chmod
    // succeed.
    QFile::remove(to);
    return QFile::copy(from, to) && ::chmod(QFile::encodeName(to).constData(), 0755) == 0;
}

// The real user id in /proc/<pid>/status, or -1.
qint64 ownerOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Uid:"))
            return line.mid(4).simplified().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

ServiceRoot::ServiceRoot()
{
    // The folder is opened to 0755 so a program started as another user can reach root/bin.
    if (m_dir.isValid()) {
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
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
    // The trailing slash lets callers append "bin", "cfg/..." directly.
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
    const QString flag = root() + "cfg/ignore-term";
    if (ignoringTerm)
        QFile(flag).open(QIODevice::WriteOnly);
    else
        QFile::remove(flag);
    return copyExecutable(qEnvironmentVariable("VONU_SERVICE_STANDIN"), root() + "bin/" + kServiceName);
}

bool ServiceRoot::installProgram(const QString &built)
{
    return copyExecutable(built, root() + "bin/" + kServiceName);
}

QString ServiceRoot::otherProgramOfTheName()
{
    // This copy lives outside bin/, so its exe path never ends with /bin/vonuM9T4Service and
    // servicePids leaves it out.
    const QString folder = m_dir.filePath("other");
    const QString program = folder + '/' + kServiceName;
    if (!QDir().mkpath(folder)
        || !copyExecutable(QStandardPaths::findExecutable(QStringLiteral("sleep")), program))
        return QString();
    return program;
}

qint64 ServiceRoot::startDetached(const QStringList &command, const SystemUser *user)
{
    QProcess process;
    if (user) {
        process.setProgram(setprivProgram());
        process.setArguments(setprivArguments(*user, command));
    } else {
        process.setProgram(command.value(0));
        process.setArguments(command.mid(1));
    }
    // Ended with SIGKILL: no leak check, and no suppression file it could not read.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LSAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The pid stays 0 when the start fails.
    qint64 pid = 0;
    return process.startDetached(&pid) ? pid : 0;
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
        // The message must follow the last "] " exactly: "...] service not found!" matches
        // "service not found!" but not "not found!".
        if (line.contains("] [MonitorService] [") && line.endsWith("] " + message))
            ++count;
    }
    return count;
}

QList<qint64> ServiceRoot::servicePids()
{
    // The leading slash matches ".../root/bin/vonuM9T4Service" but not a file merely ending in
    // "bin".
    const QString program = QStringLiteral("/bin/") + kServiceName;
    QList<qint64> pids;
    for (const qint64 pid : processIdsNamed(QLatin1String(kServiceName))) {
        QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        // Once the program file is replaced, the link reads ".../vonuM9T4Service (deleted)";
        // stripping the suffix keeps an upgraded service counted.
        exe.remove(QStringLiteral(" (deleted)"));
        // An unreadable link gives an empty path, which never matches, so such processes are
        // skipped.
        if (ownerOf(pid) == ::getuid() && exe.endsWith(program))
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
    // Kill and recheck every 50 ms for up to 5 s; false means some process of the name was still
    // listed at the end.
    while (timer.elapsed() < 5000) {
        const QList<qint64> pids = processIdsNamed(QLatin1String(kServiceName));
        if (pids.isEmpty())
            return true;
        for (const qint64 pid : pids)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        QThread::msleep(50);
    }
    return false;
}
