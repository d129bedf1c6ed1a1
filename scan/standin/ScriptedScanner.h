#pragma once

#include "StandinScanner.h"
#include "StandinScript.h"

#include <mutex>
#include <string>
#include <vector>

// The scripted mode: devices, parameters and pages come from the script;
// reads hand the pages out in blocks of the script's size, each page's first
// block carrying the page mark, then end of file.
class ScriptedScanner : public StandinScanner
{
public:
    explicit ScriptedScanner(const StandinScript& script);
    ~ScriptedScanner() override;

    SANE_Status init() override { return SANE_STATUS_GOOD; }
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
    enum class State { Idle, Scanning, Finished, Cancelled };

    int deviceIndex(SANE_Handle handle) const;
    void freeList();
    long long pageSize(size_t page) const;
    void fillPattern(SANE_Byte* data, long long offset, int length);

    const StandinScript m_script;
    std::mutex m_mutex;
    SANE_Device** m_list = nullptr;
    long long m_listings = 0;
    State m_state = State::Idle;
    size_t m_page = 0;
    long long m_offset = 0;
    long long m_zeroReadsLeft = 0;
    std::vector<SANE_Byte> m_pattern; // the current page's pattern, 251 bytes longer than a block
};
