#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs a command-line tool without a shell and waits for it.
namespace ToolProcess {

// True when the tool ended normally with exit code 0 within timeoutMs; out
// gets its standard output. A tool that runs too long is killed.
bool run(const QString &program, const QStringList &args, QByteArray *out = nullptr,
         int timeoutMs = 30000);

} // namespace ToolProcess
