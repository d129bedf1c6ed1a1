#pragma once

#include <string>

// Zip layer of the OFD writer over minizip. Every entry is stored
// (method 0), never compressed.
namespace zip {

// Packs the file or directory tree src into a new zip file dst (replaced if
// it exists). A file becomes one entry named src as given; a tree gives one
// entry per file, named by its path below src's parent, or below src itself
// when strip is true. Returns 0 on success, -1 on failure.
int zip_compress(std::string src, std::string dst, bool strip);

} // namespace zip
