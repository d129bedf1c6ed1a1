#include "CScanProgressCtrl.h"

#include <QDebug>
#include <QThread>

#include <algorithm>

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
    // Every count announced or begun so far ends; later ones run.
    const unsigned upTo = std::max(announced.load(), begun.load());
    unsigned seen = stoppedUpTo.load();
    while (seen < upTo && !stoppedUpTo.compare_exchange_weak(seen, upTo)) {
    }
}

void CScanProgressCtrl::announceStart()
{
    ++announced;
}

void CScanProgressCtrl::start()
{
    qDebug() << "CScanProgressCtrl start";
    // This count's generation: a stop at any moment after its announcement
    // (or its start) covers it, so no stop between check and loop is lost.
    const unsigned generation = ++begun;
    const long long duration = durationMs;
    long long elapsed = 0;
    while (generation > stoppedUpTo.load()) {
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
