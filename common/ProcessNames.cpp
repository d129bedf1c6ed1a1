#include "ProcessNames.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace {

// The kernel keeps 15 bytes of a process name.
constexpr int kCommLength = 15;

// A process that ended but was not yet reaped keeps its name; it does not run.
bool isZombie(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return true; // ended meanwhile
    const QByteArray line = stat.read(4096);
    const int close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) == 'Z';
}

} // namespace

QList<qint64> processIdsNamed(const QString &name)
{
    QList<qint64> ids;
    const QString wanted = QString::fromLocal8Bit(name.toLocal8Bit().left(kCommLength));
    if (wanted.isEmpty())
        return ids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid <= 0)
            continue;
        QFile comm(QStringLiteral("/proc/") + entry + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly))
            continue; // the process ended meanwhile
        QByteArray text = comm.read(64);
        if (text.endsWith('\n'))
            text.chop(1);
        if (QString::fromLocal8Bit(text).compare(wanted, Qt::CaseInsensitive) == 0 && !isZombie(entry))
            ids.append(pid);
    }
    return ids;
}

int countProcessesNamed(const QString &name)
{
    return processIdsNamed(name).size();
}
