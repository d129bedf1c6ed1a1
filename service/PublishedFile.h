#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Files the service writes for other programs to read: readable by all
// (0644), replaced atomically so no reader sees half a file.
namespace PublishedFile {

// 0644: the service writes, everybody reads.
constexpr QFileDevice::Permissions mode()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
           | QFileDevice::ReadOther;
}

bool write(const QString &path, const QByteArray &data);

} // namespace PublishedFile
