/*
 * Built on first call; every caller gets the same mutex.
 */
#include "PrinterListLock.h"

std::mutex &PrinterListLock::mutex()
{
    static std::mutex lock;
    return lock;
}
