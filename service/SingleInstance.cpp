#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// The kernel cuts a process name to 15 characters.
const int kCommLength = 15;

bool isPid(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// A process that ended but was not yet reaped keeps its name; it does not run.
bool isZombie(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.read(4096);
    const int close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) == 'Z';
}

} // namespace

int countProcessesNamed(const QString &name)
{
    const QString wanted = name.left(kCommLength);
    if (wanted.isEmpty())
        return 0;
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (!isPid(entry))
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(entry));
        if (!comm.open(QIODevice::ReadOnly))
            continue; // the process ended meanwhile
        const QString procName = QString::fromLocal8Bit(comm.read(64)).trimmed();
        if (procName.compare(wanted, Qt::CaseInsensitive) == 0 && !isZombie(entry))
            ++count;
    }
    return count;
}

bool CheckIsRunning()
{
    // The caller is one of the processes counted.
    return countProcessesNamed(QCoreApplication::applicationName()) > 1;
}
