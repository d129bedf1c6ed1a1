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
}

void CScanProgressCtrl::start()
{
    qDebug() << "CScanProgressCtrl start";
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
