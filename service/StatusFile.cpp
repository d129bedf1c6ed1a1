/*
 * Maps a print queue to its status file under the install root and reads, writes, checks and
 * removes that file. Each method goes through path(), so a queue name that path() refuses yields
 * failure or an empty result. write() also prepares the reply bytes that withPrefix() builds, and
 * layoutFor() picks the decoder.
 */
#include "StatusFile.h"

#include "ModelsCapability.h"
#include "VonuPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

StatusFile::Layout StatusFile::layoutFor(const QString &model, int connectType)
{
    // Tamsu is checked first, so a model that is both Tamsu and Tovrel gets LayoutTamsu.
    if (ModelsCapability::IsTamsuPrinter(model))
        return LayoutTamsu;
    // A Tovrel model on USB (connectType 1) falls through to LayoutPlain.
    if (ModelsCapability::IsTovrelPrinter(model) && connectType != 1)
        return LayoutTovrel;
    return LayoutPlain;
}

QString StatusFile::path(const QString &queue)
{
    // The queue name comes from CUPS and ends up in a path.
    if (!VonuPaths::isSafeName(queue))
        return QString();
    return VonuPaths::path(QStringLiteral("cfg/") + queue + QStringLiteral(".dat"));
}

bool StatusFile::exists(const QString &queue)
{
    const QString file = path(queue);
    // False for a refused name, a missing file or a directory of that name.
    return !file.isEmpty() && QFileInfo(file).isFile();
}

bool StatusFile::write(const QString &queue, const unsigned char *buf, unsigned long len)
{
    const QString file = path(queue);
    // A null buffer with zero length is allowed and writes an empty file.
    if (file.isEmpty() || (!buf && len > 0))
        return false;
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    // Other users read the file while the service replaces it: a temporary
    // file in the same folder, renamed over the old one.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Set on the temporary file before the data, so the renamed file has these bits from the
    // start.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                       | QFileDevice::ReadOther);
    // On a short write the temporary file is dropped and the old file stays as it was.
    if (len > 0 && out.write(reinterpret_cast<const char *>(buf), static_cast<qint64>(len))
                       != static_cast<qint64>(len)) {
        out.cancelWriting();
        return false;
    }
    // commit() does the rename; until then readers still see the previous file.
    return out.commit();
}

QByteArray StatusFile::read(const QString &queue, unsigned long maxBytes)
{
    const QString file = path(queue);
    if (file.isEmpty())
        return QByteArray();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return QByteArray();
    // A file shorter than maxBytes gives all of it.
    return in.read(static_cast<qint64>(maxBytes));
}

bool StatusFile::remove(const QString &queue)
{
    const QString file = path(queue);
    // False also when the file did not exist.
    return !file.isEmpty() && QFile::remove(file);
}

QByteArray StatusFile::withPrefix(const unsigned char *reply, unsigned long len)
{
    // A 1024-byte reply becomes 7 zero bytes plus 1024, 1031 bytes in all.
    QByteArray buffer(static_cast<int>(PrefixSize), '\0');
    if (reply && len > 0)
        buffer.append(reinterpret_cast<const char *>(reply), static_cast<int>(len));
    return buffer;
}
