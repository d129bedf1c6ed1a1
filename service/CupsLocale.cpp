/*
 * Takes the system environment, sets LC_ALL to C and removes LANGUAGE, leaving everything else as
 * it is.
 */
#include "CupsLocale.h"

namespace CupsLocale {

QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.remove(QStringLiteral("LANGUAGE"));
    return env;
}

} // namespace CupsLocale
