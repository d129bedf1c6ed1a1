/*
 * Builds the scan code's paths below the install root through VonuPaths, and makes private work
 * folders below the temp folder. Names pass through QFile::encodeName and decodeName, between
 * QString and the local 8-bit file-name bytes that PrivateFolder takes.
 */
#include "ScanPaths.h"

#include "PrivateFolder.h"
#include "VonuPaths.h"

#include <QFile>

namespace vonu {
namespace ScanPaths {

QString tempDir()
{
    return VonuPaths::path(QStringLiteral("scan/tmp/"));
}

std::unique_ptr<helper::PrivateFolder> privateFolder(const QString &prefix)
{
    return std::unique_ptr<helper::PrivateFolder>(new helper::PrivateFolder(
        QFile::encodeName(tempDir()).toStdString(), QFile::encodeName(prefix).toStdString()));
}

QString pathOf(const helper::PrivateFolder &folder, const QString &name)
{
    // A folder that was not made gives an empty path, even with a name.
    if (!folder.isValid())
        return QString();
    const QString path = QFile::decodeName(folder.path().c_str());
    return name.isEmpty() ? path : path + QLatin1Char('/') + name;
}

QString ocrProgram()
{
    return VonuPaths::path(QStringLiteral("bin/vonuocr"));
}

QString ocrDataDir()
{
    return VonuPaths::path(QStringLiteral("data/vonutessdata"));
}

} // namespace ScanPaths
} // namespace vonu
