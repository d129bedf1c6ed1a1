#include "OcrCommand.h"

#include <algorithm>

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

} // namespace

std::string findOnPath(const std::string &name, const char *path)
{
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::string::size_type start = 0;
    while (start <= folders.size()) {
        std::string::size_type end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue;
        const std::string candidate = folder + '/' + name;
        if (isFile(candidate) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

std::string systemDataDir()
{
    const std::string share = "/usr/share/tesseract-ocr";
    std::vector<std::string> versions;
    if (DIR *dir = ::opendir(share.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && isFolder(share + '/' + name + "/tessdata"))
                versions.push_back(name);
        }
        ::closedir(dir);
    }
    if (versions.empty())
        return std::string();
    // "4.00" before "5": the newest package's data comes last.
    std::sort(versions.begin(), versions.end());
    return share + '/' + versions.back() + "/tessdata";
}

std::vector<std::string> tesseractArguments(const std::vector<std::string> &args,
                                            const std::string &systemData)
{
    std::vector<std::string> out;
    std::string dataDir = systemData;
    std::vector<std::string>::size_type language = args.size();
    for (std::vector<std::string>::size_type i = 0; i < args.size(); ++i) {
        if (args[i] == "--tessdata-dir" && i + 1 < args.size()) {
            const std::string &given = args[++i];
            dataDir = isFolder(given) ? given : systemData;
            if (!dataDir.empty()) {
                out.push_back(args[i - 1]);
                out.push_back(dataDir);
            }
            continue;
        }
        if (args[i] == "-l" && i + 1 < args.size())
            language = out.size() + 1;
        out.push_back(args[i]);
    }
    // Without the Chinese data tesseract would read with eng alone and
    // report success; asked as it is, it fails and the window says why.
    if (language < out.size() && out[language] == "chi_sim" && isFile(dataDir + "/chi_sim.traineddata")) {
        out[language] += "+eng";
        if (isFile(dataDir + "/rus.traineddata"))
            out[language] += "+rus";
    }
    return out;
}

} // namespace vonuocr
