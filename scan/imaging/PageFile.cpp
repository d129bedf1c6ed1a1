#include "PageFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace vonu {
namespace PageFile {

bool claim(const QString &path)
{
    QFile file(path);
    // NewOnly is O_CREAT | O_EXCL: it fails on any existing entry, dangling
    // links included.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file.close();
    return true;
}

bool writeJpeg(const QImage &image, const QString &path, int quality)
{
    if (image.isNull())
        return false;
    QTemporaryFile tmp(QFileInfo(path).absolutePath() + QStringLiteral("/.page-XXXXXX"));
    if (!tmp.open())
        return false;
    if (!image.save(&tmp, "JPG", quality) || !tmp.flush())
        return false;
    tmp.close();
    // rename() replaces the entry itself, never what a link points to.
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        return false;
    tmp.setAutoRemove(false);
    return true;
}

} // namespace PageFile
} // namespace vonu
