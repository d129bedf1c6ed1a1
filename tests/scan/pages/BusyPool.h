#pragma once

#include <QSemaphore>

// Holds every thread of the global pool (set to the given size) until
// released, so no work handed to the pool starts meanwhile.
class BusyPool
{
public:
    explicit BusyPool(int threads);
    ~BusyPool();
    BusyPool(const BusyPool &) = delete;
    BusyPool &operator=(const BusyPool &) = delete;

    void release();

private:
    int m_held;
    QSemaphore m_started;
    QSemaphore m_release;
};
