#include "ProcessNames.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <climits>
#include <unistd.h>

namespace {

// The kernel keeps 15 bytes of a process name.
constexpr int kCommLength = 15;

QString commName(const QString &name)
{
    return QString::fromLocal8Bit(name.toLocal8Bit().left(kCommLength));
}

bool hasComm(qint64 pid, const QString &wanted)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return false; // the process ended meanwhile
    QByteArray text = comm.read(64);
    if (text.endsWith('\n'))
        text.chop(1);
    return QString::fromLocal8Bit(text).compare(wanted, Qt::CaseInsensitive) == 0;
}

// The program's path as /proc/<pid>/exe shows it: its folder without links.
QString programFile(const QString &program)
{
    const QFileInfo info(program);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder) + QLatin1Char('/')
           + info.fileName();
}

// The real and effective user id of the process; false when they cannot be
// read.
bool userIdsOf(qint64 pid, qulonglong &real, qulonglong &effective)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.read(4096).split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        bool realOk = false, effectiveOk = false;
        real = ids.value(0).toULongLong(&realOk);
        effective = ids.value(1).toULongLong(&effectiveOk);
        return realOk && effectiveOk;
    }
    return false;
}

// True when both the real and the effective user id of the process are the
// caller's.
bool ofCallersUser(qint64 pid)
{
    qulonglong real = 0, effective = 0;
    return userIdsOf(pid, real, effective) && real == ::getuid() && effective == ::geteuid();
}

const QLatin1String kDeleted(" (deleted)");

// The executable /proc/<pid>/exe (or /proc/self/exe) names; empty when the
// link cannot be read.
QString exeLink(const QString &proc)
{
    char target[PATH_MAX + 16];
    const QByteArray link = QFile::encodeName(proc + QStringLiteral("/exe"));
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof target))
        return QString();
    return QFile::decodeName(QByteArray(target, static_cast<int>(n)));
}

// A replaced program's file keeps its old name with " (deleted)" appended.
QString withoutDeleted(QString exe)
{
    if (exe.endsWith(kDeleted))
        exe.chop(kDeleted.size());
    return exe;
}

// True when the process is the caller's user's and its executable is one of
// files (or one of them since replaced).
bool runsFile(qint64 pid, const QStringList &files)
{
    const QString exe = exeLink(QStringLiteral("/proc/%1").arg(pid));
    if (exe.isEmpty())
        return false; // unreadable: not ours
    for (const QString &file : files) {
        if (!file.isEmpty() && (exe == file || exe == file + kDeleted))
            return ofCallersUser(pid);
    }
    return false;
}

// Ids of the running processes that pass the test.
template <typename Test>
QList<qint64> processIdsWhere(Test test)
{
    QList<qint64> ids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    RunningProcess process;
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && pid > 0 && test(pid) && runningProcess(pid, process))
            ids.append(pid);
    }
    return ids;
}

} // namespace

bool runningProcess(qint64 pid, RunningProcess &process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false; // ended meanwhile
    const QByteArray line = stat.read(4096);
    // The name in brackets may hold blanks and brackets; the fields after its
    // last ')' start with the state (field 3).
    const int close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return false;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // A process that ended but was not yet reaped keeps its entry; it does
    // not run.
    if (fields.size() < 20 || fields.at(0) == "Z")
        return false;
    bool ok = false;
    process.pid = pid;
    process.startTime = fields.at(19).toULongLong(&ok);
    return ok;
}

bool stillRuns(const RunningProcess &process, const QString &program)
{
    RunningProcess now;
    return process.pid > 0 && runningProcess(process.pid, now) && now.startTime == process.startTime
           && runsFile(process.pid, {programFile(program)});
}

QList<qint64> processIdsNamed(const QString &name)
{
    const QString wanted = commName(name);
    if (wanted.isEmpty())
        return {};
    return processIdsWhere([&wanted](qint64 pid) { return hasComm(pid, wanted); });
}

int countProcessesNamed(const QString &name)
{
    return processIdsNamed(name).size();
}

QList<qint64> processIdsRunning(const QString &program)
{
    const QStringList files{programFile(program)};
    return processIdsWhere([&files](qint64 pid) { return runsFile(pid, files); });
}

QString ownProgram()
{
    return withoutDeleted(exeLink(QStringLiteral("/proc/self")));
}

QString programOf(qint64 pid)
{
    return withoutDeleted(exeLink(QStringLiteral("/proc/%1").arg(pid)));
}

QStringList instancePrograms(const QString &installed)
{
    return {ownProgram(), programFile(installed)};
}

qint64 realUserOf(qint64 pid)
{
    qulonglong real = 0, effective = 0;
    return userIdsOf(pid, real, effective) ? static_cast<qint64>(real) : -1;
}

bool otherInstanceRuns(const QString &installed)
{
    const QStringList files = instancePrograms(installed);
    const qint64 self = ::getpid();
    return !processIdsWhere([&files, self](qint64 pid) { return pid != self && runsFile(pid, files); }).isEmpty();
}
