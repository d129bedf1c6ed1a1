#pragma once

#include <sane/sane.h>

#include <string>

// One mode of the stand-in scanner. The entry points handle the suite's own
// options (1000 to 1002), the call log and scripted failures; a mode does
// the rest. Option numbers and values are those the scan engine sends.
class StandinScanner
{
public:
    virtual ~StandinScanner() = default;

    virtual SANE_Status init() = 0;
    virtual SANE_Status getDevices(const SANE_Device*** list) = 0;
    virtual SANE_Status open(const char* name, SANE_Handle* handle) = 0;
    virtual void close(SANE_Handle handle) = 0;
    // One of options 3, 4, 5, 6, 8 to 11 and 13 set to value.
    virtual SANE_Status setOption(SANE_Handle handle, int option, void* value) = 0;
    virtual bool hasFeeder(SANE_Handle handle) = 0;
    virtual SANE_Status getParameters(SANE_Handle handle, SANE_Parameters* params) = 0;
    virtual SANE_Status start(SANE_Handle handle) = 0;
    // *pageBegins: the bytes returned begin a new page (the page mark).
    virtual SANE_Status read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length,
                             bool* pageBegins) = 0;
    virtual void cancel(SANE_Handle handle) = 0;
    virtual void exit() = 0;
};
