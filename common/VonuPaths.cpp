/*
 * Resolves the suite's folders. The install root and the log folder come from an environment
 * variable when it is set and non-empty, otherwise from defaults fixed at build time, and they
 * always end in '/'. path() and serviceProgram() build on the root, and isSafeName() screens
 * single names.
 */
#include "VonuPaths.h"

#include <QByteArray>

namespace {

// Set from common/CMakeLists.txt, where both are named.
const char kInstallRoot[] = VONU_DEFAULT_ROOT;
const char kLogDir[] = VONU_DEFAULT_LOG_DIR;
const char kPpdDir[] = "/etc/cups/ppd/";

QString fromEnv(const char *name, const char *fallback)
{
    QString value = QString::fromLocal8Bit(qgetenv(name));
    if (value.isEmpty())
        value = QString::fromLatin1(fallback);
    // The slash lets callers append a relative path directly, so "/opt/x" becomes "/opt/x/".
    if (!value.endsWith(QLatin1Char('/')))
        value += QLatin1Char('/');
    return value;
}

} // namespace

namespace VonuPaths {

QString installRoot()
{
    return fromEnv("VONU_M9T4_ROOT", kInstallRoot);
}

QString logDir()
{
    return fromEnv("VONU_LOG_DIR", kLogDir);
}

QString ppdDir()
{
    return QString::fromLatin1(kPpdDir);
}

QString path(const QString &relative)
{
    return installRoot() + relative;
}

QString serviceProgram()
{
    return path(QStringLiteral("bin/vonuM9T4Service"));
}

bool isSafeName(const QString &name)
{
    // A leading '-' would read as an option once the name is a command argument. The ".." test
    // rejects any occurrence, so "a..b" also fails.
    if (name.isEmpty() || name.startsWith(QLatin1Char('-')))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace VonuPaths
