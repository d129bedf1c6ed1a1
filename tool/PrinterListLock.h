#pragma once

#include <mutex>

// The print assistant's list worker replaces the shared list while status
// workers compare their result with their entry and write it back. Each
// holds this lock for its whole step, so a comparison and its write-back
// never straddle a replacement. Readers need only the list's own lock.
// Never held across a file read, a command or a sleep.
class PrinterListLock
{
public:
    static std::mutex &mutex();
};
