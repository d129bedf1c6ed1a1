#pragma once

#include <QString>

#include <memory>

namespace helper {
class PrivateFolder;
}

// Where the scan imaging code keeps its files and finds the OCR program,
// all below the install root.
namespace vonu {
namespace ScanPaths {

// Folder of the private work folders, with a trailing '/'.
QString tempDir();

// A new folder of this process alone below tempDir(), named prefix and six
// random characters (helper::PrivateFolder); check isValid().
std::unique_ptr<helper::PrivateFolder> privateFolder(const QString &prefix);

// The folder's path (empty when it was not made), or the path of name in it.
QString pathOf(const helper::PrivateFolder &folder, const QString &name = QString());

// The external OCR program (Tesseract command line).
QString ocrProgram();

// Its language data folder, passed as --tessdata-dir.
QString ocrDataDir();

} // namespace ScanPaths
} // namespace vonu
