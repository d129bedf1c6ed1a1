/*
 * Decides what vonuocr executes. findOnPath finds the tesseract executable, systemDataDir picks
 * the tessdata folder of the highest versioned package folder, and tesseractArguments rewrites the
 * incoming arguments against that folder. The file and folder tests use stat, so symbolic links
 * are followed.
 */
#include "OcrCommand.h"

#include <algorithm>
#include <cctype>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vonuocr {

namespace {

bool isFolder(const std::string &path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string &path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whether version a comes before b: runs of digits compare as numbers
// ("5" before "10", "4.00" before "5"), anything else as characters.
bool versionBefore(const std::string &a, const std::string &b)
{
    // Example "4.00" against "5": both start with digits, the runs "4" and "5" have the same
    // length, and "4" < "5" gives true. "007" against "7" compares as equal numbers, so neither
    // comes before the other.
    std::string::size_type i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            // Leading zeros aside, the longer run is the larger number.
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            std::string::size_type endA = i, endB = j;
            while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA])))
                ++endA;
            while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB])))
                ++endB;
            const std::string numberA = a.substr(i, endA - i), numberB = b.substr(j, endB - j);
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size();
            if (numberA != numberB)
                return numberA < numberB;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // When one string runs out first, the one with less left comes first: "5" against "5.1" leaves
    // 0 against 2, so "5" comes before "5.1".
    return a.size() - i < b.size() - j;
}

} // namespace

std::string findOnPath(const std::string &name, const char *path)
{
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::string::size_type start = 0;
    // Using <= lets the part after the last colon be read. For "/a:/b", the first pass takes "/a"
    // and sets start to 3, the second takes "/b" and sets start to 6, and the loop then ends.
    while (start <= folders.size()) {
        std::string::size_type end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        // Empty entries, such as those from "::" or a trailing colon, are skipped together with
        // relative ones.
        if (folder.empty() || folder[0] != '/')
            continue;
        const std::string candidate = folder + '/' + name;
        if (isFile(candidate) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

std::string systemDataDir(const std::string &share)
{
    std::vector<std::string> versions;
    if (DIR *dir = ::opendir(share.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // Only subfolders that hold a tessdata folder count as versions.
            if (name != "." && name != ".." && isFolder(share + '/' + name + "/tessdata"))
                versions.push_back(name);
        }
        ::closedir(dir);
    }
    if (versions.empty())
        return std::string();
    // The newest package's data comes last.
    std::sort(versions.begin(), versions.end(), versionBefore);
    return share + '/' + versions.back() + "/tessdata";
}

std::vector<std::string> tesseractArguments(const std::vector<std::string> &args,
                                            const std::string &systemData)
{
    std::vector<std::string> out;
    std::string dataDir = systemData;
    // Where the value of -l is in out; none yet.
    std::vector<std::string>::size_type languageAt = args.size();
    for (std::vector<std::string>::size_type i = 0; i < args.size(); ++i) {
        if (args[i] == "--tessdata-dir" && i + 1 < args.size()) {
            const std::string &given = args[++i];
            // When both the given folder and systemData fail, the option and its value are dropped
            // together.
            dataDir = isFolder(given) ? given : systemData;
            if (!dataDir.empty()) {
                out.push_back(args[i - 1]);
                out.push_back(dataDir);
            }
            continue;
        }
        if (args[i] == "-l" && i + 1 < args.size())
            languageAt = out.size() + 1;
        out.push_back(args[i]);
    }
    // Without the Chinese data tesseract would read with eng alone and
    // report success; asked as it is, it fails and the window says why.
    if (languageAt < out.size() && out[languageAt] == "chi_sim" && isFile(dataDir + "/chi_sim.traineddata")) {
        // Example: "-l chi_sim" becomes "chi_sim+eng", or "chi_sim+eng+rus" when the rus data is
        // also in dataDir.
        out[languageAt] += "+eng";
        if (isFile(dataDir + "/rus.traineddata"))
            out[languageAt] += "+rus";
    }
    return out;
}

} // namespace vonuocr
