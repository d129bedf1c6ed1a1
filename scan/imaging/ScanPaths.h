#pragma once

#include <QString>

// Where the scan imaging code keeps its files and finds the OCR program,
// all below the install root.
namespace vonu {
namespace ScanPaths {

// Folder of page files and OCR temporary files, with a trailing '/'.
QString tempDir();

// The external OCR program (Tesseract command line).
QString ocrProgram();

// Its language data folder, passed as --tessdata-dir.
QString ocrDataDir();

} // namespace ScanPaths
} // namespace vonu
