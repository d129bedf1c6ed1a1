#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// How the manual-duplex prompt is started: as the desktop user through
// /usr/bin/sudo, with that user's display session.
namespace DuplexPrompt {

// The prompt program under the install root.
QString programPath();

// The listener's own environment with the session's display variables for
// user: XDG_RUNTIME_DIR of the user; WAYLAND_DISPLAY kept when set, otherwise
// DISPLAY ":0" and the user's XAUTHORITY.
QProcessEnvironment environmentFor(const QProcessEnvironment &own, const QString &user, uid_t uid);

// Arguments of /usr/bin/sudo. sudo resets the environment, so the display
// variables travel as VAR=value arguments ahead of the program.
QStringList sudoArguments(const QString &user, const QProcessEnvironment &env);

} // namespace DuplexPrompt
