/*
 * Starts a program directly through QProcess, waits up to a time-out, and reports success only for
 * a normal exit with code 0.
 */
#include "ToolProcess.h"

#include <QProcess>

namespace ToolProcess {

bool run(const QString &program, const QStringList &args, QByteArray *out, int timeoutMs)
{
    QProcess proc;
    proc.start(program, args, QIODevice::ReadOnly);
    if (!proc.waitForFinished(timeoutMs)) {
        proc.kill();
        // Reaps the killed process, waiting at most one more second.
        proc.waitForFinished(1000);
        return false;
    }
    if (out)
        *out = proc.readAllStandardOutput();
    return proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
}

} // namespace ToolProcess
