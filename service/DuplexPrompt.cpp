/*
 * Prepares the prompt's launch. environmentFor adds display variables to a given environment, and
 * sudoArguments turns those variables into VAR=value arguments after the -u user pair, ending with
 * the program path.
 */
#include "DuplexPrompt.h"

#include "VonuPaths.h"

namespace DuplexPrompt {

QString programPath()
{
    return VonuPaths::path(QStringLiteral("bin/VonuPrintDuplexDialog"));
}

QProcessEnvironment environmentFor(const QProcessEnvironment &own, const QString &user, uid_t uid)
{
    QProcessEnvironment env = own;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/%1").arg(uid));
    const QString wayland = own.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (!wayland.isEmpty()) {
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
    } else {
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        env.insert(QStringLiteral("XAUTHORITY"), QStringLiteral("/home/%1/.Xauthority").arg(user));
    }
    return env;
}

QStringList sudoArguments(const QString &user, const QProcessEnvironment &env)
{
    QStringList args = {QStringLiteral("-u"), user};
    // Only set, non-empty variables are passed. Under Wayland, DISPLAY and XAUTHORITY appear only
    // if the given environment already held them.
    for (const char *var : {"DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR", "WAYLAND_DISPLAY"}) {
        const QString name = QString::fromLatin1(var);
        const QString value = env.value(name);
        if (!value.isEmpty())
            args << name + QLatin1Char('=') + value;
    }
    args << programPath();
    return args;
}

} // namespace DuplexPrompt
