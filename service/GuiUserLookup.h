#pragma once

#include <QString>

#include <sys/types.h>

// Who sits at the graphical desktop: the duplex prompt is started as that user.

// First user of a loginctl session that is not a display manager's greeter
// and that the system knows (id -u). Empty when there is none.
QString getActiveGuiUser();

// SUDO_USER, USER, LOGNAME, then whoami: the first that is set and not root.
QString getFallbackUser();

// Numeric id of a user, 0 when the user is unknown.
uid_t getUidFromUsername(const QString &user);
