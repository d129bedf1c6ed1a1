/*
 * Logs only the edges of a failure run: the first failed() after a success writes one ERROR line,
 * and the first succeeded() after a failure writes one INFO line.
 */
#include "FailureStreak.h"

#include "GlobalLogger.h"

FailureStreak::FailureStreak(const char *failed, const char *recovered)
    : m_failed(failed), m_recovered(recovered)
{
}

void FailureStreak::failed(const QString &why)
{
    if (!m_failing)
        VONU_LOG_ERROR("%s: %s", m_failed, why.toUtf8().constData());
    m_failing = true;
}

void FailureStreak::succeeded()
{
    if (m_failing)
        VONU_LOG_INFO("%s", m_recovered);
    m_failing = false;
}
