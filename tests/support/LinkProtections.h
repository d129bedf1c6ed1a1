#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// The kernel's link protections as a stock Debian 12 boots with them
// (procps' 99-protect-links.conf). Tests with several users run under them,
// since they change what one user's files do to another's program.
namespace VonuTest {

// "" when all four are at least at Debian's values, else what falls short.
inline QString missingLinkProtections()
{
    const struct {
        const char *name;
        int least;
    } wanted[] = {{"protected_regular", 2}, {"protected_fifos", 1}, {"protected_symlinks", 1},
                  {"protected_hardlinks", 1}};
    QStringList missing;
    for (const auto &setting : wanted) {
        QFile file(QStringLiteral("/proc/sys/fs/") + QLatin1String(setting.name));
        bool ok = false;
        int value = -1;
        if (file.open(QIODevice::ReadOnly))
            value = file.readAll().trimmed().toInt(&ok);
        if (!ok || value < setting.least)
            missing << QStringLiteral("fs.%1 is %2, wanted %3")
                           .arg(QLatin1String(setting.name),
                                ok ? QString::number(value) : QStringLiteral("unreadable"))
                           .arg(setting.least);
    }
    return missing.join(QStringLiteral(", "));
}

} // namespace VonuTest
