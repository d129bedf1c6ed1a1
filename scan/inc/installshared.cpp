// Run by the install (not installed itself), three times. First, before
// anything is installed, with --install-root ROOT: run as root, every folder
// from / down to ROOT must be root's (see held_by_root), or nothing is done;
// then ROOT/temp/ is made, open to all. Then with SCAN-FOLDER
// [INSTALLED-ROOT]: scan/, scan/tmp/ and the machine-wide shared files, as
// the scanning application's users need them; INSTALLED-ROOT is the install
// root as the programs will run from it (without a DESTDIR; the built-in
// one when not given), whose bin/scanApp is the scanning application a held
// pid file's lock may belong to. A refusal of a name in scan/ stops none of
// scan/'s other steps; only a refusal of scan/ itself stops them. Exit 1,
// naming each refused path on standard error ("refused: PATH: REASON",
// with whose the entry is and what to do), when one could not be made
// right. Once scan/ is open to all, --place SCAN-FOLDER BACKEND puts the
// scanner backend there (InstallBackend.h). Last, --clear-aside SCAN-FOLDER
// empties what every earlier step moved aside in scan/, once, under one
// budget for the whole install.
#include "InstallBackend.h"
#include "LockHolder.h"
#include "ProcessNames.h"
#include "SharedInstall.h"
#include "UserName.h"
#include "VonuPaths.h"
#include "utils.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string local(const QString &text)
{
    return text.toLocal8Bit().toStdString();
}

// Who holds the lock on the pid file at path and what the administrator
// does about it: the holder's process ends, then the install repairs the
// name. A scanning application is one running installedScanApp.
std::string lockHeldBy(const std::string &path, const QString &installedScanApp)
{
    // This helper is no scanning application, whatever else runs it.
    QStringList scanApps = instancePrograms(installedScanApp);
    scanApps.removeAll(ownProgram());
    LockHolder holder;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        holder = LockHolder::of(fd, scanApps);
        ::close(fd);
    }
    const std::string pid = std::to_string(holder.pid);
    switch (holder.kind) {
    case LockHolder::ScanApp:
        return "a running scanning application holds its lock: process " + pid + " (" + local(holder.program)
               + ") of the user " + local(holder.user) + ". Close that scanning application, then install again";
    case LockHolder::OtherProgram:
        return "the program " + local(holder.program) + " (process " + pid + ") of the user " + local(holder.user)
               + " holds its lock, and it is not a scanning application. End that process, then install again";
    case LockHolder::UnknownProgram:
        return "the program " + local(holder.program) + " (process " + pid + ") of the user " + local(holder.user)
               + " holds its lock, and whether it is a scanning application cannot be told. Close that scanning "
                 "application or end that process, then install again";
    case LockHolder::Unnamed:
        break;
    }
    return "a program that cannot be named holds its lock (lslocks may list it). End that program, then install "
           "again";
}

std::string userName(uid_t uid)
{
    return local(userNameOf(uid));
}

// What one run says: each path made right on standard output, each refused
// one on standard error, and its exit status.
class Report
{
public:
    void done(const std::string &path) { std::printf("-- Shared: %s\n", path.c_str()); }
    void refused(const std::string &path, const std::string &why)
    {
        std::fprintf(stderr, "refused: %s: %s\n", path.c_str(), why.c_str());
        m_status = 1;
    }
    // The entry at path, made right or refused: a refusal also says whose
    // it is and what to do (whose_entry; moveTried when this run just tried
    // to move it aside).
    void entry(bool made, const std::string &path, const std::string &why, bool moveTried = false)
    {
        if (made)
            return done(path);
        const std::size_t slash = path.rfind('/');
        const std::string in = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const int folder = ::open(in.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const std::string whose = folder >= 0 ? helper::whose_entry(folder, name.c_str(), moveTried, userName) : "";
        if (folder >= 0)
            ::close(folder);
        refused(path, why + whose);
    }
    int status() const { return m_status; }

private:
    int m_status = 0;
};

// --install-root: the install root and its temp/, open to all.
void installRoot(const std::string &top, Report &report)
{
    std::string why;
    const std::string temp = top + "/temp";
    if (!helper::create_directory(top.c_str()))
        report.refused(top, std::strerror(errno));
    else
        report.entry(helper::install_shared_folder(temp, &why), temp, why);
}

// scan/ and scan/tmp/: false when scan/ itself is refused, which stops
// every step in it. A refused tmp/ stops nothing else.
bool installScanFolders(const std::string &scan, Report &report)
{
    std::string why;
    const bool scanMade = helper::install_shared_folder(scan, &why);
    report.entry(scanMade, scan, why);
    if (!scanMade)
        return false;
    const std::string tmp = scan + "/tmp";
    report.entry(helper::install_shared_folder(tmp, &why), tmp, why);
    return true;
}

// The five shared files, each whatever became of the others. Run as root,
// a refused one is what the repair could not move aside or replace.
void installSharedFiles(const std::string &scan, const QString &installedScanApp, Report &report)
{
    std::string why;
    for (const char *name : helper::kSharedFileNames) {
        const std::string path = scan + '/' + name;
        const bool done = helper::install_shared_file(path, &why);
        if (!done && errno == EAGAIN && name == std::string(helper::kLockFileName))
            report.refused(path, lockHeldBy(path, installedScanApp));
        else
            report.entry(done, path, why, ::geteuid() == 0);
    }
}

int usage(const char *program)
{
    std::fprintf(stderr,
                 "usage: %s SCAN-FOLDER [INSTALLED-ROOT] | --install-root ROOT | --place SCAN-FOLDER BACKEND"
                 " | --clear-aside SCAN-FOLDER\n",
                 program);
    return 2;
}

// The install's last step in scan/, after the backend is placed.
void clearAsideFolders(const std::string &scan)
{
    std::string why;
    // What the repairs moved aside in scan/ (root's, closed to users) is
    // emptied once, last, under one budget for the whole install; what
    // stays is said, and blocks nothing.
    helper::RemovalBudget budget(2000000, std::chrono::seconds(60));
    if (!helper::clear_aside_folders(scan, budget, &why) && !why.empty())
        std::fprintf(stderr, "left in %s; the next install or root's next start empties it\n", why.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--place") == 0)
        return helper::install_backend(argv[2], argv[3], userName);
    const bool installRootStep = argc == 3 && std::strcmp(argv[1], "--install-root") == 0;
    const bool clearAsideStep = argc == 3 && std::strcmp(argv[1], "--clear-aside") == 0;
    if ((argc != 2 && argc != 3) || (argv[1][0] == '-' && !installRootStep && !clearAsideStep))
        return usage(argv[0]);
    Report report;
    const std::string top = installRootStep || clearAsideStep ? argv[2] : argv[1];
    const std::string scan = installRootStep ? top + "/scan" : top;
    // Root changes owners and modes below: only where no user can lead it.
    std::string folder;
    std::string why;
    if (::geteuid() == 0 && !helper::held_by_root(scan, &folder, &why)) {
        report.refused(folder, why + "; nothing was changed (install as root only below root's own folders)");
        return report.status();
    }
    if (installRootStep) {
        installRoot(top, report);
        return report.status();
    }
    if (clearAsideStep) {
        clearAsideFolders(scan);
        return report.status();
    }
    if (!installScanFolders(scan, report))
        return report.status();
    installSharedFiles(scan,
                       argc == 3 ? QFile::decodeName(argv[2]) + QStringLiteral("/bin/scanApp")
                                 : VonuPaths::path(QStringLiteral("bin/scanApp")),
                       report);
    return report.status();
}
