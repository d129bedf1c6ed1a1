#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

// A stand-in for a command-line program, put first on PATH by a test: it
// records its arguments (one per line) and prints what the test set.
namespace StubProgram {

bool install(const QDir &dir, const QString &name);
bool setOutput(const QDir &dir, const QString &name, const QByteArray &out);
// The arguments of the last run, or "<not run>".
QByteArray lastArgs(const QDir &dir, const QString &name);
void forgetArgs(const QDir &dir, const QString &name);
// Prepends dir to PATH.
void putFirstOnPath(const QDir &dir);

} // namespace StubProgram
