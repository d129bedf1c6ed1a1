/*
 * Parks the given number of global-pool tasks on a semaphore; the constructor returns only once
 * all are running, and release frees them.
 */
#include "BusyPool.h"

#include <QThreadPool>

BusyPool::BusyPool(int threads)
    : m_held(threads)
{
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    for (int i = 0; i < threads; ++i) {
        QThreadPool::globalInstance()->start([this] {
            m_started.release();
            m_release.acquire();
        });
    }
    m_started.acquire(threads);
}

BusyPool::~BusyPool()
{
    release();
    // Waits so that no task still touches the semaphores after they are destroyed.
    QThreadPool::globalInstance()->waitForDone();
}

void BusyPool::release()
{
    m_release.release(m_held);
    m_held = 0;
}
