#pragma once

#include "MissingPrecondition.h"

#include <QFile>
#include <QString>

// The kernel's link protections as a stock Debian 12 boots with them
// (procps' 99-protect-links.conf). Tests that involve several users check
// them, since what one user's file does to another's open depends on them.
namespace VonuTest {

// Empty when every protection is at least Debian's value, else what is
// missing, e.g. "fs.protected_regular is 0, Debian sets 2".
inline QString missingLinkProtection()
{
    static const struct {
        const char *name;
        int wanted;
    } settings[] = {{"protected_regular", 2}, {"protected_fifos", 1}, {"protected_symlinks", 1},
                    {"protected_hardlinks", 1}};
    for (const auto &setting : settings) {
        QFile file(QStringLiteral("/proc/sys/fs/") + QLatin1String(setting.name));
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < setting.wanted)
            return QStringLiteral("fs.%1 is %2, Debian sets %3 (scripts/test.sh raises it as root)")
                .arg(QLatin1String(setting.name), ok ? QString::number(value) : QStringLiteral("unreadable"))
                .arg(setting.wanted);
    }
    return QString();
}

} // namespace VonuTest

#define VONU_REQUIRE_LINK_PROTECTIONS()                                                            \
    do {                                                                                           \
        const QString vonuMissing_ = VonuTest::missingLinkProtection();                            \
        VONU_REQUIRE(vonuMissing_.isEmpty(), vonuMissing_);                                        \
    } while (false)
