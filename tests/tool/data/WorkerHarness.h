#pragma once

// Runs a print-assistant worker on its own QThread the way the window does,
// and counts its signals in the test's thread through queued connections.

#include <QList>
#include <QObject>
#include <QThread>

class SignalCounter : public QObject
{
    Q_OBJECT
public:
    QList<int> indexes;
    int count = 0;

public slots:
    void onSignal() { ++count; }
    void onIndex(int index)
    {
        ++count;
        indexes << index;
    }
};

// Starts worker on thread: moveToThread, start, then the queued start call.
template <typename Worker>
void startWorker(Worker *worker, QThread *thread)
{
    worker->moveToThread(thread);
    thread->start(QThread::InheritPriority);
    QMetaObject::invokeMethod(worker, "SlotTaskStart", Qt::QueuedConnection);
}

// The window's way out: quit flag set directly, then the thread's loop ended.
template <typename Worker>
bool stopWorker(Worker *worker, QThread *thread, unsigned long waitMs = 2000)
{
    worker->SlotThreadQuit();
    thread->quit();
    return thread->wait(waitMs);
}
