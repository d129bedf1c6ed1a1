/*
 * Finds the desktop user's name by asking loginctl for sessions, or else from the environment and
 * whoami. Each candidate must pass VonuPaths::isSafeName, because the name ends up on command
 * lines. Greeter accounts and root are never returned, and every failure path yields an empty
 * string.
 */
#include "GuiUserLookup.h"

#include "GlobalLogger.h"
#include "ToolProcess.h"
#include "VonuPaths.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <pwd.h>

namespace {

const int kCommandTimeoutMs = 30000;

// Users of the login screens, never the person at the desktop.
bool isGreeterUser(const QString &user)
{
    static const QStringList greeters = {QStringLiteral("gdm"), QStringLiteral("Debian-gdm"),
                                         QStringLiteral("lightdm"), QStringLiteral("sddm")};
    return greeters.contains(user);
}

} // namespace

QString getActiveGuiUser()
{
    QProcess loginctl;
    loginctl.start(QStringLiteral("loginctl"),
                   {QStringLiteral("list-sessions"), QStringLiteral("--no-legend")},
                   QIODevice::ReadOnly);
    // This returns false when the start fails as well as after 30 s. The kill and the one-second
    // wait stop and reap a hung loginctl before giving up.
    if (!loginctl.waitForFinished(kCommandTimeoutMs)) {
        VONU_LOG_DEBUG("Failed to run loginctl: %s", loginctl.errorString().toUtf8().constData());
        loginctl.kill();
        loginctl.waitForFinished(1000);
        return QString();
    }
    // Only stdout is read. With --no-legend there is no header line, so an empty trimmed output
    // means there are no sessions.
    const QByteArray output = loginctl.readAllStandardOutput().trimmed();
    if (output.isEmpty()) {
        VONU_LOG_DEBUG("loginctl returned empty output");
        return QString();
    }

    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Runs of blanks split the columns. A line needs at least four fields, and the third field
        // is taken as the user name.
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
        if (fields.size() <= 3)
            continue;
        const QString user = fields.at(2);
        // The name becomes an argument of id and sudo.
        if (isGreeterUser(user) || !VonuPaths::isSafeName(user))
            continue;
        // The first candidate for which id -u succeeds wins, in the order loginctl lists the
        // sessions.
        if (ToolProcess::run(QStringLiteral("id"), {QStringLiteral("-u"), user})) {
            VONU_LOG_DEBUG("Found active GUI user: %s", user.toUtf8().constData());
            return user;
        }
    }
    VONU_LOG_DEBUG("No valid GUI session found");
    return QString();
}

QString getFallbackUser()
{
    // qgetenv gives an empty array for an unset variable, so unset and empty variables are both
    // skipped.
    for (const char *var : {"SUDO_USER", "USER", "LOGNAME"}) {
        const QString name = QString::fromLocal8Bit(qgetenv(var));
        if (!name.isEmpty() && name != QLatin1String("root") && VonuPaths::isSafeName(name)) {
            VONU_LOG_DEBUG("Fallback user from env var %s", name.toUtf8().constData());
            return name;
        }
    }
    QByteArray out;
    // In a root shell without the sudo variables, whoami prints root, and root is rejected here
    // too.
    if (ToolProcess::run(QStringLiteral("whoami"), {}, &out)) {
        const QString name = QString::fromLocal8Bit(out).trimmed();
        if (!name.isEmpty() && name != QLatin1String("root") && VonuPaths::isSafeName(name)) {
            VONU_LOG_DEBUG("Fallback user from whoami:%s", name.toUtf8().constData());
            return name;
        }
    }
    return QString();
}

uid_t getUidFromUsername(const QString &user)
{
    const QByteArray name = user.toUtf8();
    struct passwd pwd {};
    struct passwd *result = nullptr;
    char buf[4096];
    // This returns 0 both when the lookup fails, for example on an entry larger than the 4096-byte
    // buffer, and when no such user exists.
    if (getpwnam_r(name.constData(), &pwd, buf, sizeof buf, &result) != 0 || result == nullptr)
        return 0;
    return result->pw_uid;
}
