#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The few file steps tests take by path: the bytes for a system call, a
// whole file written, a whole file read ("<missing>" when it cannot be, so a
// comparison names it).
inline QByteArray raw(const QString &path)
{
    return QFile::encodeName(path);
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
