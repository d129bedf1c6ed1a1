#include "ProcessNames.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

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

bool stillRuns(const RunningProcess &process, const QString &name)
{
    RunningProcess now;
    return process.pid > 0 && runningProcess(process.pid, now) && now.startTime == process.startTime
           && hasComm(process.pid, commName(name));
}

QList<qint64> processIdsNamed(const QString &name)
{
    QList<qint64> ids;
    const QString wanted = commName(name);
    if (wanted.isEmpty())
        return ids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    RunningProcess process;
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && pid > 0 && hasComm(pid, wanted) && runningProcess(pid, process))
            ids.append(pid);
    }
    return ids;
}

int countProcessesNamed(const QString &name)
{
    return processIdsNamed(name).size();
}
