#pragma once

#include <QByteArray>
#include <QString>
#include <QtTest>

// CTest counts a skipped program as passed, so under CI (CI=true) a test
// whose precondition is missing (root, a peer program, a locale, a private
// cupsd that does not come up) fails with the reason instead. Elsewhere it
// is skipped, and scripts/test.sh lists it in its summary.
namespace VonuTest {

inline bool underCi()
{
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return ci == "true" || ci == "1" || ci == "yes";
}

} // namespace VonuTest

#define VONU_SKIP_OR_FAIL(reason)                                                                  \
    do {                                                                                           \
        const QByteArray vonuReason_ = QString(reason).toUtf8();                                   \
        if (VonuTest::underCi())                                                                   \
            QFAIL(("missing precondition (CI=true): " + vonuReason_).constData());                 \
        QSKIP(vonuReason_.constData());                                                            \
    } while (false)

// The same, for a condition that must hold.
#define VONU_REQUIRE(condition, reason)                                                            \
    do {                                                                                           \
        if (!(condition))                                                                          \
            VONU_SKIP_OR_FAIL(reason);                                                             \
    } while (false)
