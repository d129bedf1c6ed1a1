#pragma once

// A private install root for the assistant's fuzz entries, made on first use
// and removed at exit: the entries read their input back from cfg/ as the
// assistant reads the files the service writes.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace FuzzRoot {

inline QString cfgDir()
{
    static QTemporaryDir root;
    static const bool ready = [] {
        qputenv("VONU_M9T4_ROOT", QFile::encodeName(root.path()));
        return QDir(root.path()).mkpath(QStringLiteral("cfg"));
    }();
    return ready ? root.path() + QStringLiteral("/cfg/") : QString();
}

// Writes the file and gives it a modification time of its own, so readers
// that cache by time and size see every input.
inline bool put(const QString &name, const std::uint8_t *data, std::size_t size)
{
    const QString dir = cfgDir();
    if (dir.isEmpty())
        return false;
    QFile file(dir + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool whole = file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size);
    static qint64 tick = 0;
    file.setFileTime(QDateTime::fromMSecsSinceEpoch(1000000000000 + 1000 * ++tick), QFileDevice::FileModificationTime);
    return whole;
}

} // namespace FuzzRoot
