// vonu-standin-scheduler SOCKET MODE: a CUPS scheduler that fails in one way,
// on a Unix socket, until SIGTERM or SIGINT; the outage benchmark puts it
// where the service looks for cupsd.
//   endless  an answer that never ends (48 MiB of attributes, no end tag)
//   error    HTTP 500 to every request
//   drops    the connection closed as soon as a request is in
//   silent   requests taken, never answered (a hung scheduler)
#include "StandInScheduler.h"

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOCKET endless|error|drops|silent\n", argv[0]);
        return 2;
    }
    // Blocked before any thread exists, so every thread leaves them to sigwait.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    StandInScheduler scheduler;
    const QByteArray mode(argv[2]);
    if (mode == "endless")
        scheduler.setAnswer(StandInScheduler::http200(StandInScheduler::endlessBody(48 * 1024 * 1024)));
    else if (mode == "error")
        scheduler.setAnswer("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
    else if (mode == "drops")
        scheduler.setDropping(0);
    else if (mode == "silent")
        scheduler.setSilent();
    else {
        std::fprintf(stderr, "unknown mode %s\n", argv[2]);
        return 2;
    }
    if (!scheduler.start(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot listen on %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    scheduler.stop();
    std::printf("requests %d\n", scheduler.requests());
    return 0;
}
