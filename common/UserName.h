#pragma once

#include <QString>

// The login name of a user id, or the number when the user database has
// none; empty for a negative id. Reentrant (getpwuid_r): the lock holder's
// lookup and the boxes' owner names may run on any thread.
QString userNameOf(qint64 uid);
