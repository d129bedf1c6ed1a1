#include "ChildProcesses.h"

#include <QFile>
#include <QString>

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
