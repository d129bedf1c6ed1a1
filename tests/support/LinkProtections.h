#pragma once

#include "MissingPrecondition.h"

#include <QFile>
#include <QString>

// The kernel's link protections as a stock Debian 12 boots with them
// (procps' 99-protect-links.conf). Only a row whose outcome depends on one
// of them requires it, naming which and why; every other row runs without.
namespace VonuTest {

struct LinkProtection
{
    const char *name;
    int debianValue;
};

constexpr LinkProtection kLinkProtections[] = {
    {"protected_regular", 2}, {"protected_fifos", 1}, {"protected_symlinks", 1}, {"protected_hardlinks", 1}};

// Empty when fs.<name> is at least Debian's value, else what is missing,
// e.g. "fs.protected_regular is 0, Debian sets 2".
inline QString missingLinkProtection(const char *name)
{
    int wanted = 1;
    for (const LinkProtection &protection : kLinkProtections) {
        if (qstrcmp(protection.name, name) == 0)
            wanted = protection.debianValue;
    }
    QFile file(QStringLiteral("/proc/sys/fs/") + QLatin1String(name));
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok && value >= wanted)
        return QString();
    return QStringLiteral("fs.%1 is %2, Debian sets %3 (scripts/test.sh raises it as root)")
        .arg(QLatin1String(name), ok ? QString::number(value) : QStringLiteral("unreadable"))
        .arg(wanted);
}

} // namespace VonuTest

// A row whose outcome depends on one protection: name (e.g.
// "protected_regular") and why the row needs it.
#define VONU_REQUIRE_LINK_PROTECTION(name, why)                                                    \
    do {                                                                                           \
        const QString vonuMissing_ = VonuTest::missingLinkProtection(name);                        \
        VONU_REQUIRE(vonuMissing_.isEmpty(), vonuMissing_ + QStringLiteral("; ") + QString(why));  \
    } while (false)
