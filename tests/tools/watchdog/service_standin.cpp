// Stand-in of the monitor service for the watchdog's tests, installed as
// bin/vonuM9T4Service of a test root: a program of its own (not a script),
// so /proc/<pid>/exe names that file as it does for the real service. It
// touches cfg/service.hb once a second while cfg/stop-beat does not exist,
// and carries on through SIGTERM when cfg/ignore-term existed at its start.
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int main()
{
    const char *root = std::getenv("VONU_M9T4_ROOT");
    if (!root)
        return 2;
    const std::string cfg = std::string(root) + "/cfg/";
    if (::access((cfg + "ignore-term").c_str(), F_OK) == 0)
        std::signal(SIGTERM, SIG_IGN);
    const std::string heartbeat = cfg + "service.hb";
    for (;;) {
        if (::access((cfg + "stop-beat").c_str(), F_OK) != 0) {
            const int fd = ::open(heartbeat.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ::futimens(fd, nullptr);
                ::close(fd);
            }
        }
        ::sleep(1);
    }
}
