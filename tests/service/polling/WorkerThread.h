#pragma once

#include <QThread>

#include <memory>

// Runs a worker's SlotTaskStart in a thread of its own, as the owners do,
// and asks it to quit when the test is done.
template <typename Worker>
class WorkerThread
{
public:
    explicit WorkerThread(Worker *worker) : m_worker(worker)
    {
        m_worker->moveToThread(&m_thread);
        m_thread.start();
    }
    ~WorkerThread()
    {
        m_worker->SlotThreadQuit();
        m_thread.quit();
        m_thread.wait();
    }
    void start() { QMetaObject::invokeMethod(m_worker.get(), "SlotTaskStart", Qt::QueuedConnection); }
    Worker *worker() const { return m_worker.get(); }

private:
    QThread m_thread;
    std::unique_ptr<Worker> m_worker; // destroyed after the thread ended
};
