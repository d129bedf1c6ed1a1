#include "TimedApplication.h"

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
    if (m_depth > 0)
        return QApplication::notify(receiver, event);
    const int type = event->type();
    const double start = nowMs();
    ++m_depth;
    const bool result = QApplication::notify(receiver, event);
    --m_depth;
    if (handled)
        handled(receiver, type, start, nowMs() - start);
    return result;
}
