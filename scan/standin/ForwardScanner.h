#pragma once

#include "StandinScanner.h"

#include <atomic>
#include <string>

// The forwarding mode: Debian's test backend (libsane-test.so.1) does the
// scanning. It is loaded privately (RTLD_LOCAL) and bound by its
// sane_test_* names: it also exports the plain sane_* names, which must
// never stand in for the program's own libsane. The suite's option numbers
// are mapped onto the test backend's options by name, and its page-by-page
// feeder becomes one stream with a page mark at each page.
class ForwardScanner : public StandinScanner
{
public:
    ForwardScanner(const std::string& library, int feederPages);
    ~ForwardScanner() override;

    SANE_Status init() override;
    SANE_Status getDevices(const SANE_Device*** list) override;
    SANE_Status open(const char* name, SANE_Handle* handle) override;
    void close(SANE_Handle handle) override;
    SANE_Status setOption(SANE_Handle handle, int option, void* value) override;
    bool hasFeeder(SANE_Handle handle) override;
    SANE_Status getParameters(SANE_Handle handle, SANE_Parameters* params) override;
    SANE_Status start(SANE_Handle handle) override;
    SANE_Status read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length,
                     bool* pageBegins) override;
    void cancel(SANE_Handle handle) override;
    void exit() override;

private:
    struct Device;
    struct Entries;

    Device* device(SANE_Handle handle) const;
    SANE_Status setFixed(Device* d, int index, int value);
    SANE_Status setString(Device* d, int index, const char* value);

    const std::string m_library;
    const int m_feederPages;
    void* m_backend = nullptr;
    Entries* m_entries = nullptr;
    Device* m_open = nullptr; // one open device is all the engine uses
};
