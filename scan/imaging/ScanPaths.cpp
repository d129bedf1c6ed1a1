#include "ScanPaths.h"

#include "VonuPaths.h"

namespace vonu {
namespace ScanPaths {

QString tempDir()
{
    return VonuPaths::path(QStringLiteral("scan/tmp/"));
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
