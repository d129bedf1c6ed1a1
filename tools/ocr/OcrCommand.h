#pragma once

#include <string>
#include <vector>

// The pieces of vonuocr that decide what it runs.
namespace vonuocr {

// The first regular, executable file called name in an absolute folder of
// path (a PATH value; a default search path when null); empty when none.
// Relative folders are skipped: the current folder is whoever's.
std::string findOnPath(const std::string &name, const char *path);

// The language data folder of Debian's tesseract package,
// share/<version>/tessdata of the highest version there that has one;
// empty when there is none. Versions compare as numbers, part by part
// ("4.00" < "5" < "10").
std::string systemDataDir(const std::string &share = "/usr/share/tesseract-ocr");

// tesseract's arguments for the suite's command line args:
// - a --tessdata-dir that is not a folder (the install does not make
//   data/vonutessdata) becomes systemData, or goes when that is empty too;
// - the page list's fixed language "chi_sim" also reads Latin text ("eng"),
//   and Cyrillic ("rus") where that data is installed; only where the
//   Chinese data is there, so its absence still fails the run.
std::vector<std::string> tesseractArguments(const std::vector<std::string> &args,
                                            const std::string &systemData);

} // namespace vonuocr
