/*
 * Packs a file or a directory tree into a new zip archive with minizip, storing every entry
 * uncompressed. For a tree, zip_compress collects the file paths with EnumDirFiles. For each file,
 * OpenStoredEntry opens an entry stamped with the current local time, and WriteInZipFile then
 * copies the file's bytes into it. Each entry must be opened before its bytes are written, since
 * minizip writes into the entry opened last. Any failure closes the archive and returns -1.
 */
#include "ZipCompress.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include <minizip/zip.h>

namespace zip {

namespace {

// Appends every non-directory below root/rel to out, recursing into subdirectories, each as a path
// relative to root that begins with rel. Example: root "/t" and rel "ofd-a" give "ofd-a/OFD.xml"
// and "ofd-a/Doc_0/Document.xml"; the order follows readdir.
void EnumDirFiles(const std::string &root, const std::string &rel, std::vector<std::string> &out)
{
    if (root.empty() || rel.empty())
        return;
    std::string r = rel;
    // rel is normalised to one trailing slash and no leading slash, so every joined path has
    // single separators.
    if (r.back() != '/')
        r += '/';
    if (r.front() == '/')
        r.erase(0, 1);
    std::string base = root;
    if (base.back() != '/')
        base += '/';

    DIR *d = opendir((base + r).c_str());
    if (!d)
        return;
    while (dirent *e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        struct stat st;
        // stat follows symbolic links; an entry that cannot be stat'ed is skipped without error.
        if (stat((base + r + e->d_name).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            EnumDirFiles(root, r + e->d_name, out);
        else
            out.push_back(r + e->d_name);
    }
    closedir(d);
}

// Writes the whole file into the entry that is open in archive. A file that
// cannot be read is a failure, not an empty entry.
int WriteInZipFile(void *archive, const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return ZIP_ERRNO;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return ZIP_ERRNO;
    }
    // An empty file still becomes an entry, written with zero bytes.
    if (size < 1) {
        std::fclose(f);
        return zipWriteInFileInZip(archive, nullptr, 0);
    }
    // The whole file is held in memory and written in one call.
    std::vector<char> data(static_cast<size_t>(size));
    const size_t got = std::fread(data.data(), 1, data.size(), f);
    std::fclose(f);
    if (got != data.size())
        return ZIP_ERRNO;
    return zipWriteInFileInZip(archive, data.data(), static_cast<unsigned>(data.size()));
}

int OpenStoredEntry(zipFile archive, const std::string &name)
{
    zip_fileinfo info;
    // Fields that are not set below, such as the file attributes, stay zero.
    std::memset(&info, 0, sizeof info);
    // A real date: all-zero fields make the invalid DOS date 1980-01-00.
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (localtime_r(&now, &local)) {
        info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
        // minizip's date takes a month from 0 to 11, as struct tm does, but a full year, hence the
        // 1900 added below; if localtime_r fails, the date stays all zero.
        info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
        info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    }
    // Method 0 and level 0 store the bytes unchanged; no extra fields and no comment are written.
    return zipOpenNewFileInZip(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0);
}

} // namespace

int zip_compress(std::string src, std::string dst, bool strip)
{
    // Dropping one trailing slash lets rfind below find the separator before the last name
    // component.
    if (!src.empty() && src.back() == '/')
        src.pop_back();
    struct stat st;
    if (stat(src.c_str(), &st) != 0)
        return -1;

    if (S_ISREG(st.st_mode)) {
        zipFile archive = zipOpen(dst.c_str(), APPEND_STATUS_CREATE);
        if (!archive)
            return -1;
        if (OpenStoredEntry(archive, src) != ZIP_OK || WriteInZipFile(archive, src) != ZIP_OK) {
            zipClose(archive, nullptr);
            return -1;
        }
        return zipClose(archive, nullptr) == ZIP_OK ? 0 : -1;
    }
    // Anything that is neither a regular file nor a directory returns 0 without creating dst.
    if (!S_ISDIR(st.st_mode))
        return 0;

    // Example: "/a/b/ofd-x" gives name "ofd-x" and parent "/a/b"; "x" gives parent "."; "/x" gives
    // parent "/".
    const size_t slash = src.rfind('/');
    const std::string name = slash == std::string::npos ? src : src.substr(slash + 1);
    const std::string parent = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : src.substr(0, slash);
    zipFile archive = zipOpen(dst.c_str(), APPEND_STATUS_CREATE);
    if (!archive)
        return -1;
    std::vector<std::string> files;
    EnumDirFiles(parent, name, files);
    for (const std::string &rel : files) {
        std::string entry = rel;
        // With strip, the leading tree name is dropped: "ofd-x/Doc_0/Document.xml" is stored as
        // "Doc_0/Document.xml".
        if (strip) {
            const size_t first = rel.find('/');
            if (first != std::string::npos)
                entry = rel.substr(first + 1);
        }
        if (OpenStoredEntry(archive, entry) != ZIP_OK
            || WriteInZipFile(archive, parent + "/" + rel) != ZIP_OK) {
            zipClose(archive, nullptr);
            return -1;
        }
    }
    return zipClose(archive, nullptr) == ZIP_OK ? 0 : -1;
}

} // namespace zip
