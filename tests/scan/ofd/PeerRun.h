#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs a checking tool (unzip, xmllint, tiffinfo, ...) with an argument list.
// Returns its exit code, -1 when it could not run; its standard output and
// error (merged) go to output when given.
inline int runPeer(const QString &program, const QStringList &args, QByteArray *output = nullptr,
                   const QByteArray &input = QByteArray())
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = p.readAll();
    return p.exitCode();
}
