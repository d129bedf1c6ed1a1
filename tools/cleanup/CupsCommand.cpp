/*
 * Runs one external program through QProcess with the CUPS locale environment and standard input
 * read from the null device, keeping its output, error output and a failure text. Each run clears
 * the previous results first, so the getters reflect only the latest run.
 */
#include "CupsCommand.h"

#include "CupsLocale.h"

#include <QProcess>

CupsCommand::CupsCommand(const QString &program, const QStringList &arguments)
    : m_program(program), m_arguments(arguments)
{
}

bool CupsCommand::run(int timeoutMs)
{
    m_out.clear();
    m_err.clear();
    m_failure.clear();
    QProcess proc;
    proc.setProcessEnvironment(CupsLocale::environment());
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.start(m_program, m_arguments);
    if (!proc.waitForStarted(timeoutMs)) {
        m_failure = QStringLiteral("%1 could not be started: %2").arg(m_program, proc.errorString());
        return false;
    }
    // The timeout applies separately to starting and to finishing, and a killed tool gets a
    // further second to end.
    if (!proc.waitForFinished(timeoutMs)) {
        proc.kill();
        proc.waitForFinished(1000);
        // Integer division, so 30000 ms gives "30 s" and 500 ms gives "0 s".
        m_failure = QStringLiteral("%1 did not end within %2 s").arg(m_program).arg(timeoutMs / 1000);
        return false;
    }
    m_out = proc.readAllStandardOutput();
    m_err = proc.readAllStandardError();
    if (proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0)
        return true;
    const QString said = QString::fromLocal8Bit(m_err).trimmed();
    if (!said.isEmpty())
        m_failure = said;
    else if (proc.exitStatus() != QProcess::NormalExit)
        m_failure = QStringLiteral("%1 crashed").arg(m_program);
    else
        m_failure = QStringLiteral("%1 ended with status %2").arg(m_program).arg(proc.exitCode());
    return false;
}
