#pragma once

#include <memory>

namespace NPA {

class CCmd;

// Checks one KTRW reply against the request it answers. The caller copies
// the received bytes into GetBuffer() (size bytes), then calls CheckResult
// with the number received.
class CParse
{
public:
    CParse(const CCmd &cmd, unsigned long size);

    CParse(const CParse &) = delete;
    CParse &operator=(const CParse &) = delete;

    // Magic, CRC of bytes 8 to min(len, 255) - 1, the request's SN and a
    // zero result byte; the first failure is logged.
    bool CheckResult(unsigned long len);

    // The reply's data (from byte 29); a multi-packet reply is reassembled.
    bool GetData(unsigned char *&data, unsigned long &n);
    bool GetDataForMutil(unsigned char *&data, unsigned long &n);

    unsigned char *GetBuffer() { return m_pBuffer.get(); }
    unsigned long GetSize() const { return m_dwSize; }

private:
    std::unique_ptr<unsigned char[]> m_pBuffer;
    std::unique_ptr<unsigned char[]> m_pMultiBuffer;
    unsigned long m_dwSize;
    unsigned long m_dwRecvLength;
    const CCmd *m_pCmd;
};

} // namespace NPA
