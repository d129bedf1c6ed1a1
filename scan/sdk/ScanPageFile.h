#pragma once

#include <cstdint>
#include <string>

// One page file of a scan job in the shared scan folder. It is always a new
// file: an existing entry of that name (another user's page, a planted link)
// makes it take the next free name instead, and no link is ever followed.
class ScanPageFile
{
public:
    ScanPageFile() = default;
    ~ScanPageFile();
    ScanPageFile(const ScanPageFile&) = delete;
    ScanPageFile& operator=(const ScanPageFile&) = delete;

    // Creates "<base>_<number>.rgb", or "<base>_<number>-<k>.rgb" when that
    // name is taken. False when no file could be made; name() then holds
    // the name tried first.
    bool create(const std::string& base, int number);
    // Writes all bytes, continuing after partial writes; false when a write
    // stores nothing.
    bool write(const unsigned char* data, size_t length);
    void close();
    // Closes and removes the page this object made: a page the job did not
    // finish is read by nobody.
    void discard();

    bool isOpen() const { return m_fd >= 0; }
    const std::string& name() const { return m_name; }
    // Bytes this job wrote into the page so far.
    uint64_t bytesWritten() const { return m_written; }

private:
    int m_fd = -1;
    std::string m_name;
    uint64_t m_written = 0;
};
