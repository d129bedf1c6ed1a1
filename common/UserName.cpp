/*
 * Turns a user id into its login name through the reentrant passwd lookup, and falls back to the
 * id in decimal.
 */
#include "UserName.h"

#include <pwd.h>
#include <vector>

QString userNameOf(qint64 uid)
{
    if (uid < 0)
        return QString();
    std::vector<char> buffer(16384);
    struct passwd record;
    struct passwd *found = nullptr;
    if (::getpwuid_r(static_cast<uid_t>(uid), &record, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    // A missing record, a lookup error or a buffer too small all end here, so uid 4242 with no
    // entry gives "4242".
    return QString::number(uid);
}
