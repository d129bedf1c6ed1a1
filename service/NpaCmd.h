#pragma once

#include <memory>
#include <string>

namespace NPA {

// Builds one KTRW request frame: a 28-byte header ("KTRW", big-endian CRC-32
// of bytes 8 to the end, a time-based SN, the data length, fixed bytes and
// four command bytes), then the data.
// Order: GenerateCmd, SetCmdData..., SetCmdLength, SetCmdCRC, send GetCmd().
class CCmd
{
public:
    static constexpr unsigned long HeaderSize = 28;

    explicit CCmd(unsigned long capacity);

    CCmd(const CCmd &) = delete;
    CCmd &operator=(const CCmd &) = delete;

    // False, and nothing done, when the capacity cannot hold a header.
    bool GenerateCmd(unsigned char a, unsigned char b, unsigned char c, unsigned char d);
    // Appends the data when it fits; drops it silently otherwise.
    void SetCmdData(const unsigned char *data, unsigned long n);
    void SetCmdLength();
    void SetCmdCRC();

    void SetCmdProtocolType(unsigned char t);
    void SetCmdPathLength(const std::string &path);
    void SetCmdPath(const std::string &path);

    const unsigned char *GetCmd() const { return m_pBuffer.get(); }
    unsigned long GetCmdLength() const { return m_dwLength; }
    unsigned long GetCapacity() const { return m_dwCapacity; }
    const unsigned char *GetSN() const { return m_szSN; }

private:
    std::unique_ptr<unsigned char[]> m_pBuffer;
    unsigned long m_dwCapacity;
    unsigned long m_dwLength;
    unsigned long m_dwPos;
    unsigned char m_szSN[4];
};

} // namespace NPA
