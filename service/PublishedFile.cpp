/*
 * Writes files through QSaveFile with mode 0644, so the former file is replaced only when the
 * whole write commits.
 */
#include "PublishedFile.h"

#include <QSaveFile>

namespace PublishedFile {

bool write(const QString &path, const QByteArray &data)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.setPermissions(mode());
    if (out.write(data) != data.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace PublishedFile
