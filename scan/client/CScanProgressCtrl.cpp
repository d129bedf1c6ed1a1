#include "CScanProgressCtrl.h"

#include <QDebug>
#include <QThread>

CScanProgressCtrl::CScanProgressCtrl(QObject *parent)
    : QObject(parent)
{
}

void CScanProgressCtrl::set(int ms)
{
    qDebug() << "CScanProgressCtrl set:" << ms;
    durationMs = ms;
}

void CScanProgressCtrl::stop()
{
    qDebug() << "CScanProgressCtrl end";
    stopRequested = true;
    stoppedUpTo = announced.load();
}

void CScanProgressCtrl::announceStart()
{
    ++announced;
}

void CScanProgressCtrl::start()
{
    qDebug() << "CScanProgressCtrl start";
    // A start queued before a stop would otherwise undo it.
    if (++begun <= stoppedUpTo)
        return;
    stopRequested = false;
    const long long duration = durationMs;
    long long elapsed = 0;
    while (!stopRequested) {
        // No expected duration: nothing to estimate, so the bar goes straight to the end.
        long long percent = duration > 0 ? elapsed * 100 / duration : 99;
        if (percent > 99)
            percent = 99;
        emit sigUpdate(static_cast<int>(percent));
        if (percent > 98)
            break;
        QThread::msleep(kStepMs);
        elapsed += kStepMs;
    }
}
