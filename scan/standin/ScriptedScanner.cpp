/*
 * Plays a script back as a scanner. getDevices builds a fresh device list from the script; open
 * turns a device's position into a handle; start, read and cancel drive a small state machine
 * guarded by one mutex. A handle is the device's position plus one, so deviceIndex can check any
 * handle against the device count without keeping a table. Reads walk the script's pages in order
 * and return blocks no larger than the script's block size, copied from a page file's bytes or
 * generated from a repeating pattern, then report end of file. Scripted zero-length reads and a
 * per-read delay let callers exercise stalls.
 */
#include "ScriptedScanner.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Pattern pages repeat every 251 bytes (a prime, so rows never line up),
// shifted per page so two pages differ.
const int kPatternPeriod = 251;

// Gives each SANE_Device field its own heap copy, terminator included, which freeList releases
// with delete[].
char* copyString(const std::string& s)
{
    char* out = new char[s.size() + 1];
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

} // namespace

ScriptedScanner::ScriptedScanner(const StandinScript& script)
    : m_script(script)
{
}

ScriptedScanner::~ScriptedScanner()
{
    freeList();
}

void ScriptedScanner::freeList()
{
    if (!m_list)
        return;
    // The walk stops at the terminating null, and devices skipped as unplugged were never
    // allocated, so each entry freed here was made by getDevices.
    for (SANE_Device** d = m_list; *d; ++d) {
        delete[] (*d)->name;
        delete[] (*d)->vendor;
        delete[] (*d)->model;
        delete[] (*d)->type;
        delete *d;
    }
    delete[] m_list;
    m_list = nullptr;
}

SANE_Status ScriptedScanner::getDevices(const SANE_Device*** list)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A new list each time: the previous one is gone, as the standard allows,
    // so a caller that keeps its pointers is caught.
    freeList();
    // m_listings counts every listing since construction, so a device with gone=3 shows in the
    // first two listings and is missing from the third on.
    ++m_listings;
    // Sized for every scripted device plus the terminating null; skipped devices just leave
    // trailing slots unused.
    m_list = new SANE_Device*[m_script.devices.size() + 1];
    size_t listed = 0;
    for (const StandinDevice& d : m_script.devices) {
        // Unplugged by now.
        if (d.goneFrom > 0 && m_listings >= d.goneFrom)
            continue;
        m_list[listed++] = new SANE_Device{copyString(d.name), copyString(d.vendor), copyString(d.model),
                                           copyString(d.type)};
    }
    m_list[listed] = nullptr;
    *list = const_cast<const SANE_Device**>(m_list);
    return SANE_STATUS_GOOD;
}

int ScriptedScanner::deviceIndex(SANE_Handle handle) const
{
    // Handles are position plus one (see open), so a null handle gives -1; handle 2 gives index 1,
    // which is valid only with at least two devices.
    const intptr_t i = reinterpret_cast<intptr_t>(handle) - 1;
    return i >= 0 && i < intptr_t(m_script.devices.size()) ? int(i) : -1;
}

SANE_Status ScriptedScanner::open(const char* name, SANE_Handle* handle)
{
    for (size_t i = 0; i < m_script.devices.size(); ++i) {
        // A null name matches no device, so open fails with INVAL rather than picking one.
        if (name && m_script.devices[i].name == name) {
            *handle = reinterpret_cast<SANE_Handle>(intptr_t(i + 1));
            return SANE_STATUS_GOOD;
        }
    }
    return SANE_STATUS_INVAL;
}

void ScriptedScanner::close(SANE_Handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The handle is ignored because one scan state serves every device.
    m_state = State::Idle;
}

SANE_Status ScriptedScanner::setOption(SANE_Handle handle, int, void*)
{
    // The value is accepted and dropped; only the handle is checked.
    return deviceIndex(handle) < 0 ? SANE_STATUS_INVAL : SANE_STATUS_GOOD;
}

bool ScriptedScanner::hasFeeder(SANE_Handle handle)
{
    const int i = deviceIndex(handle);
    return i >= 0 && m_script.devices[size_t(i)].feeder;
}

SANE_Status ScriptedScanner::getParameters(SANE_Handle handle, SANE_Parameters* params)
{
    if (deviceIndex(handle) < 0)
        return SANE_STATUS_INVAL;
    params->format = m_script.format;
    params->last_frame = SANE_TRUE;
    params->depth = 8;
    params->pixels_per_line = m_script.pixelsPerLine;
    params->lines = m_script.lines;
    // Samples are 8 bits, three per pixel in RGB: 100 pixels give 300 bytes per line in RGB and
    // 100 in gray.
    params->bytes_per_line = m_script.pixelsPerLine * (m_script.format == SANE_FRAME_RGB ? 3 : 1);
    return SANE_STATUS_GOOD;
}

SANE_Status ScriptedScanner::start(SANE_Handle handle)
{
    if (deviceIndex(handle) < 0)
        return SANE_STATUS_INVAL;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = State::Scanning;
    // Each start rewinds to the first page and rearms the zero reads, so every scan replays the
    // whole script.
    m_page = 0;
    m_offset = 0;
    m_zeroReadsLeft = m_script.zeroReads;
    return SANE_STATUS_GOOD;
}

long long ScriptedScanner::pageSize(size_t page) const
{
    const StandinPage& p = m_script.pages[page];
    // A non-negative pattern size marks a generated page; any other page's length is its file
    // bytes.
    return p.patternSize >= 0 ? p.patternSize : (long long)p.bytes.size();
}

void ScriptedScanner::fillPattern(SANE_Byte* data, long long offset, int length)
{
    // The buffer is one period longer than the block, so a copy starting anywhere in the first 251
    // bytes still has length bytes. read clears it at each page change, so it is rebuilt with that
    // page's shift: on page 2, offset 300 gives 300 % 251 + 34 = 83.
    if (m_pattern.size() < size_t(length) + kPatternPeriod) {
        m_pattern.resize(size_t(length) + kPatternPeriod);
        for (size_t i = 0; i < m_pattern.size(); ++i)
            m_pattern[i] = SANE_Byte(i % kPatternPeriod + m_page * 17);
    }
    // Because the buffer repeats every 251 bytes, starting at offset % 251 continues the page's
    // sequence exactly across blocks.
    std::memcpy(data, m_pattern.data() + offset % kPatternPeriod, size_t(length));
}

SANE_Status ScriptedScanner::read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length,
                                  bool* pageBegins)
{
    *length = 0;
    *pageBegins = false;
    // Outputs are cleared first, so every early return reports no bytes and no mark.
    if (deviceIndex(handle) < 0 || !data || maxLength < 0)
        return SANE_STATUS_INVAL;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        switch (m_state) {
        case State::Idle:
            return SANE_STATUS_INVAL;
        case State::Cancelled:
            return SANE_STATUS_CANCELLED;
        case State::Finished:
            return SANE_STATUS_EOF;
        case State::Scanning:
            break;
        }
        // A zero read returns GOOD with length 0 and leaves the page position alone.
        if (m_zeroReadsLeft > 0) {
            --m_zeroReadsLeft;
        } else {
            // Skips finished pages and pages of size 0, so an empty page yields no block and no
            // mark.
            while (m_page < m_script.pages.size() && m_offset >= pageSize(m_page)) {
                ++m_page;
                m_offset = 0;
                m_pattern.clear();
            }
            if (m_page >= m_script.pages.size()) {
                m_state = State::Finished;
                return SANE_STATUS_EOF;
            }
            const StandinPage& page = m_script.pages[m_page];
            // n is the smallest of the caller's room, the block size and what is left of the page,
            // so a block never spans two pages: a 1000-byte page with block 300 gives 300, 300,
            // 300, 100.
            const int n = int(std::min<long long>({(long long)maxLength, (long long)m_script.blockSize,
                                                   pageSize(m_page) - m_offset}));
            if (page.patternSize >= 0)
                fillPattern(data, m_offset, n);
            else
                std::memcpy(data, page.bytes.data() + m_offset, size_t(n));
            *pageBegins = m_offset == 0 && page.mark && n > 0;
            // The mark above was taken before this advance, so only a page's first non-empty block
            // carries it, and never on a nomark page.
            m_offset += n;
            *length = n;
        }
    }
    // The delay runs outside the lock, so cancel can act while a read sleeps. It follows data
    // blocks and zero reads alike, but not error or end-of-file returns.
    if (m_script.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_script.delayMs));
    return SANE_STATUS_GOOD;
}

void ScriptedScanner::cancel(SANE_Handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only a running scan is cancelled. Reads then answer CANCELLED until the next start.
    if (m_state == State::Scanning)
        m_state = State::Cancelled;
}

void ScriptedScanner::exit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Pointers handed out by getDevices are invalid after this.
    freeList();
}
