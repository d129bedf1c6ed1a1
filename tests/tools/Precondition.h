#pragma once

#include <QtTest>

// A test whose precondition is missing (root, a tool) skips on a developer's
// machine and fails under CI (CI=true), with the reason either way.
#define VONU_REQUIRE(condition, reason)                                          \
    do {                                                                         \
        if (!(condition)) {                                                      \
            if (qgetenv("CI") == "true")                                         \
                QFAIL(qPrintable(QStringLiteral("precondition: ") + (reason)));  \
            QSKIP(qPrintable(reason));                                           \
        }                                                                        \
    } while (0)
