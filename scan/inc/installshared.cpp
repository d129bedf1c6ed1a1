// Run by the install (not installed itself): makes scan/, scan/tmp/ and the
// machine-wide shared files below the folder given, as the scanning
// application's users need them. Exit 1, naming each refused path on
// standard error, when one could not be made right. Run as root, every
// folder above it must be root's (see held_by_root), or nothing is done.
#include "SharedInstall.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCAN-FOLDER\n", argv[0]);
        return 2;
    }
    const std::string scan = argv[1];
    int status = 0;
    const auto report = [&status](bool done, const std::string &path, const std::string &why) {
        if (done) {
            std::printf("-- Shared: %s\n", path.c_str());
        } else {
            std::fprintf(stderr, "refused: %s: %s\n", path.c_str(), why.c_str());
            status = 1;
        }
    };
    std::string why;
    // Root changes owners and modes below: only where no user can lead it.
    std::string folder;
    if (::geteuid() == 0 && !helper::held_by_root(scan, &folder, &why)) {
        report(false, folder, why + "; nothing was changed (install as root only below root's own folders)");
        return status;
    }
    for (const std::string &folder : {scan, scan + "/tmp"})
        report(helper::install_shared_folder(folder, &why), folder, why);
    if (status != 0)
        return status;
    for (const char *name : helper::kSharedFileNames) {
        const std::string path = scan + '/' + name;
        report(helper::install_shared_file(path, &why), path, why);
    }
    return status;
}
