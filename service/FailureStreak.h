#pragma once

#include <QString>

// The log of an operation the service repeats (a question to the scheduler,
// the printer list write) while it keeps failing: one ERROR with the reason
// when the failures start, one INFO line when it works again, nothing
// between, so an outage of hours costs two lines instead of one every pass.
// Not thread-safe: the caller's thread or lock.
class FailureStreak
{
public:
    // The ERROR reads "failed: why", the INFO line "recovered".
    FailureStreak(const char *failed, const char *recovered);

    void failed(const QString &why);
    void succeeded();

private:
    const char *m_failed;
    const char *m_recovered;
    bool m_failing = false;
};
