#pragma once

#include <QImage>
#include <QString>

// The files of a page in the shared scan folder: names are claimed with an
// exclusive create, and contents are replaced by renaming a new file over the
// name, so a planted file or link is never written through.
namespace vonu {
namespace PageFile {

// Creates path as a new empty file; false when anything (file, link,
// folder) is already there or it cannot be made.
bool claim(const QString &path);

// Writes image as JPEG at quality (-1: codec default) to a new file in the
// folder of path and renames it over path. False for a null image or any
// write error; path is then left as it was.
bool writeJpeg(const QImage &image, const QString &path, int quality);

} // namespace PageFile
} // namespace vonu
