#include "TimedApplication.h"

#include <QThread>

#include <ctime>

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

} // namespace

TimedApplication::TimedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    m_clock.start();
}

double TimedApplication::nowMs() const
{
    return m_clock.nsecsElapsed() / 1e6;
}

bool TimedApplication::notify(QObject *receiver, QEvent *event)
{
    // Other threads' events (the cover's progress estimate sleeps in its
    // slot) come through here too; only the GUI thread's are timed.
    if (QThread::currentThread() != thread() || m_depth > 0)
        return QApplication::notify(receiver, event);
    const int type = event->type();
    const double start = nowMs();
    const double cpu = threadCpuMs();
    ++m_depth;
    const bool result = QApplication::notify(receiver, event);
    --m_depth;
    m_lastCpuMs = threadCpuMs() - cpu;
    if (handled)
        handled(receiver, type, start, nowMs() - start);
    return result;
}
