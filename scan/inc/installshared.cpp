// Run by the install (not installed itself), twice. First, before anything
// is installed, with --install-root ROOT: run as root, every folder from /
// down to ROOT must be root's (see held_by_root), or nothing is done; then
// ROOT/temp/ is made, open to all. Then with SCAN-FOLDER: scan/ (claiming
// the scanner backend's names in it first), scan/tmp/ and the machine-wide
// shared files, as the scanning application's users need them. Exit 1,
// naming each refused path on standard error, when one could not be made
// right.
#include "SharedInstall.h"
#include "utils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Installed into scan/ after it is open to all (scan/standin): a user who
// made them first would own the scanner's configuration or code.
const char kBackendFile[] = "sane-vonu-m9t4.so";
const char kBackendFolder[] = "sane-vonu-m9t4.d";

} // namespace

int main(int argc, char **argv)
{
    const bool first = argc == 3 && std::strcmp(argv[1], "--install-root") == 0;
    if (argc != 2 && !first) {
        std::fprintf(stderr, "usage: %s SCAN-FOLDER | --install-root ROOT\n", argv[0]);
        return 2;
    }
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
    const std::string top = argv[argc - 1];
    const std::string scan = first ? top + "/scan" : top;
    // Root changes owners and modes below: only where no user can lead it.
    std::string folder;
    if (::geteuid() == 0 && !helper::held_by_root(scan, &folder, &why)) {
        report(false, folder, why + "; nothing was changed (install as root only below root's own folders)");
        return status;
    }
    if (first) {
        const std::string temp = top + "/temp";
        if (!helper::create_directory(top.c_str()))
            report(false, top, std::strerror(errno));
        else
            report(helper::install_shared_folder(temp, &why), temp, why);
        return status;
    }
    const auto claim = [&](int fd) {
        for (const char *name : {kBackendFile, kBackendFolder}) {
            report(helper::claim_install_name(fd, name, name == kBackendFolder, &why), scan + '/' + name, why);
        }
        return status == 0;
    };
    report(helper::install_shared_folder(scan, &why, claim), scan, why);
    if (status == 0)
        report(helper::install_shared_folder(scan + "/tmp", &why), scan + "/tmp", why);
    if (status != 0)
        return status;
    for (const char *name : helper::kSharedFileNames) {
        const std::string path = scan + '/' + name;
        report(helper::install_shared_file(path, &why), path, why);
    }
    return status;
}
