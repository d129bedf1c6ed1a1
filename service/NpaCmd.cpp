/*
 * Assembles a KTRW request in one owned buffer that GenerateCmd zero-fills, keeping a write
 * position that each setter advances. GenerateCmd lays out bytes 0–27, and SetCmdPathLength and
 * SetCmdPath put a path's length at byte 28 and the path from byte 29. SetCmdLength then fixes the
 * length field and m_dwLength. SetCmdCRC must come after it, because the CRC covers the length
 * field.
 */
#include "NpaCmd.h"

#include "NpaCrc.h"

#include <cstring>
#include <ctime>
#include <iostream>

namespace NPA {

namespace {
constexpr unsigned char kMagic[4] = {'K', 'T', 'R', 'W'};
constexpr unsigned long kPathAt = 29;
} // namespace

CCmd::CCmd(unsigned long capacity)
    : m_dwCapacity(capacity), m_dwLength(0), m_dwPos(0), m_szSN {0, 0, 0, 0}
{
}

bool CCmd::GenerateCmd(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
{
    if (m_dwCapacity < HeaderSize)
        return false;
    m_pBuffer.reset(new unsigned char[m_dwCapacity]());
    unsigned char *frame = m_pBuffer.get();
    std::memcpy(frame, kMagic, sizeof(kMagic));
    // The SN is the current time in seconds, stored big-endian at bytes 8–11. CParse checks the
    // reply against it, so calling GenerateCmd again gives a new SN.
    const auto sn = static_cast<std::uint32_t>(std::time(nullptr));
    m_szSN[0] = static_cast<unsigned char>(sn >> 24);
    m_szSN[1] = static_cast<unsigned char>(sn >> 16);
    m_szSN[2] = static_cast<unsigned char>(sn >> 8);
    m_szSN[3] = static_cast<unsigned char>(sn);
    std::memcpy(frame + 8, m_szSN, sizeof(m_szSN));
    // These fill bytes 18–27. The command bytes a–d land at 21–24, and byte 20 is the one
    // SetCmdProtocolType overwrites.
    const unsigned char fixed[10] = {0x50, 0xA1, 0x01, a, b, c, d, 0x56, 0x00, 0x01};
    std::memcpy(frame + 18, fixed, sizeof(fixed));
    m_dwPos = HeaderSize;
    return true;
}

void CCmd::SetCmdData(const unsigned char *data, unsigned long n)
{
    // The test is written as n > capacity - pos so that the sum cannot wrap.
    if (!m_pBuffer || !data || n > m_dwCapacity - m_dwPos)
        return;
    std::memcpy(m_pBuffer.get() + m_dwPos, data, n);
    m_dwPos += n;
}

void CCmd::SetCmdLength()
{
    if (!m_pBuffer)
        return;
    m_dwLength = m_dwPos;
    // The length counts from byte 18, so a 40-byte frame stores 22, as 0x00 0x16 at bytes 16–17.
    const unsigned long dataLength = m_dwPos - 18;
    m_pBuffer[16] = static_cast<unsigned char>(dataLength >> 8);
    m_pBuffer[17] = static_cast<unsigned char>(dataLength);
}

void CCmd::SetCmdCRC()
{
    if (!m_pBuffer || m_dwLength <= 8)
        return;
    // Bytes 8 to the end are hashed into bytes 4–7. While m_dwLength is still 0, before
    // SetCmdLength, nothing is done.
    GetCRC(m_pBuffer.get() + 8, m_dwLength - 8, m_pBuffer.get() + 4);
}

void CCmd::SetCmdProtocolType(unsigned char t)
{
    if (!m_pBuffer || m_dwCapacity <= 20) {
        std::cout << "Buffer size is too small to modify the 21st byte!" << std::endl;
        return;
    }
    m_pBuffer[20] = t;
}

void CCmd::SetCmdPathLength(const std::string &path)
{
    if (!m_pBuffer || m_dwPos + 1 > m_dwCapacity) {
        std::cout << "Buffer size is too small to modify the 29th byte!" << std::endl;
        return;
    }
    m_pBuffer[HeaderSize] = static_cast<unsigned char>(path.size());
    m_dwPos += 1;
}

void CCmd::SetCmdPath(const std::string &path)
{
    // The path always goes to byte 29, so that end must fit as well as the
    // write position.
    const unsigned long n = path.size();
    if (!m_pBuffer || n > m_dwCapacity - m_dwPos || kPathAt + n > m_dwCapacity) {
        std::cout << "Buffer size is too small to store the file path!" << std::endl;
        return;
    }
    std::memcpy(m_pBuffer.get() + kPathAt, path.data(), n);
    m_dwPos += n;
}

} // namespace NPA
