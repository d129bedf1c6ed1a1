/*
 * Writes a small shell script as dir/name. Each run writes its arguments, one per line, to the
 * script's path plus ".args", replacing the last run's file. It then prints the path plus ".out"
 * if that file exists.
 */
#include "StubProgram.h"

#include <QFile>

namespace StubProgram {

bool install(const QDir &dir, const QString &name)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // 2>/dev/null hides the error when no output file has been set, so the stub prints nothing.
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.args'\ncat '%1.out' 2>/dev/null\n")
                .arg(dir.filePath(name))
                .toUtf8());
    f.close();
    return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool setOutput(const QDir &dir, const QString &name, const QByteArray &out)
{
    QFile f(dir.filePath(name + ".out"));
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

QByteArray lastArgs(const QDir &dir, const QString &name)
{
    QFile f(dir.filePath(name + ".args"));
    // Calling forgetArgs before a run makes a skipped run read as "<not run>".
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<not run>");
}

void forgetArgs(const QDir &dir, const QString &name)
{
    QFile::remove(dir.filePath(name + ".args"));
}

void putFirstOnPath(const QDir &dir)
{
    // The folder goes in front of PATH, so the stub is found before the real program.
    qputenv("PATH", QFile::encodeName(dir.path()) + ":" + qgetenv("PATH"));
}

} // namespace StubProgram
