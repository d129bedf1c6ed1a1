#pragma once

#include <QByteArray>
#include <QString>

// Files the service writes for other programs to read: readable by all
// (0644), replaced atomically so no reader sees half a file.
namespace PublishedFile {

bool write(const QString &path, const QByteArray &data);

} // namespace PublishedFile
