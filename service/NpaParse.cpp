/*
 * Validates and unpacks a reply that the caller has placed in the buffer. CheckResult records the
 * received length and must run first, because the getters read only that many bytes and see 0
 * before it. A single reply carries its data from byte 29. A reply whose byte 18 is 0x71 and that
 * fills at least 256 bytes is read as 256-byte packets, and their data is joined in a second
 * buffer that the returned pointer addresses.
 */
#include "NpaParse.h"

#include "GlobalLogger.h"
#include "NpaCmd.h"
#include "NpaCrc.h"

#include <cstring>

namespace NPA {

namespace {

constexpr unsigned long kCrcLimit = 255;
constexpr unsigned long kPacketSize = 256;
constexpr unsigned char kMoreFollows = 0x71;

unsigned long lengthField(const unsigned char *packet)
{
    return (static_cast<unsigned long>(packet[16]) << 8) | packet[17];
}

} // namespace

CParse::CParse(const CCmd &cmd, unsigned long size)
    : m_pBuffer(new unsigned char[size]()), m_dwSize(size), m_dwRecvLength(0), m_pCmd(&cmd)
{
}

bool CParse::CheckResult(unsigned long len)
{
    // The length is stored even when the check fails, so the getters still see it.
    m_dwRecvLength = len;
    // A length beyond the buffer would make every later read overrun it.
    if (len <= CCmd::HeaderSize || !m_pBuffer || len > m_dwSize) {
        VONU_LOG_ERROR("Invalid memory or memory size.");
        return false;
    }
    const unsigned char *frame = m_pBuffer.get();
    if (std::memcmp(frame, "KTRW", 4) != 0) {
        VONU_LOG_ERROR("Invalid header of the frame.");
        return false;
    }
    unsigned char crc[4];
    // The CRC never covers more than bytes 8 to 254. A 300-byte reply is checked over 247 bytes,
    // and a 40-byte reply over 32.
    const unsigned long end = len < kCrcLimit ? len : kCrcLimit;
    GetCRC(m_pBuffer.get() + 8, end - 8, crc);
    if (std::memcmp(crc, frame + 4, 4) != 0) {
        VONU_LOG_ERROR("CRC is incorrect.");
        return false;
    }
    if (std::memcmp(frame + 8, m_pCmd->GetSN(), 4) != 0) {
        VONU_LOG_ERROR("SN is incorrect.");
        return false;
    }
    // Byte 28 is the reply's result code; any value but 0 fails the check.
    if (frame[CCmd::HeaderSize] != 0) {
        VONU_LOG_ERROR("return value is NOT 0!");
        return false;
    }
    return true;
}

bool CParse::GetData(unsigned char *&data, unsigned long &n)
{
    data = nullptr;
    n = 0;
    const unsigned long received = m_dwRecvLength < m_dwSize ? m_dwRecvLength : m_dwSize;
    if (received <= CCmd::HeaderSize)
        return false;
    const unsigned char *frame = m_pBuffer.get();
    if (frame[18] == kMoreFollows && received >= kPacketSize)
        return GetDataForMutil(data, n) && data && n > 0;
    const unsigned long field = lengthField(frame);
    // The data must lie inside what was received, whatever the field says.
    if (field <= 11 || field - 11 > received - 29)
        return false;
    data = m_pBuffer.get() + 29;
    n = field - 11;
    return true;
}

bool CParse::GetDataForMutil(unsigned char *&data, unsigned long &n)
{
    m_pMultiBuffer.reset(new unsigned char[m_dwSize]());
    data = m_pMultiBuffer.get();
    n = 0;
    const unsigned long received = m_dwRecvLength < m_dwSize ? m_dwRecvLength : m_dwSize;
    if (received <= CCmd::HeaderSize)
        return false;
    const unsigned char *frame = m_pBuffer.get();

    const unsigned long first = lengthField(frame);
    // The first packet's data is taken only when it fits in both buffers. Otherwise n stays 0, and
    // the later packets still append.
    if (first >= 11 && first - 11 < m_dwSize && first - 11 <= received - 29) {
        std::memcpy(m_pMultiBuffer.get(), frame + 29, first - 11);
        n = first - 11;
    }
    if (received <= kPacketSize)
        return true;

    for (unsigned long at = kPacketSize; at < received; at += kPacketSize) {
        const unsigned char *packet = frame + at;
        // A packet must bring its whole header and data inside the reply.
        const bool headerFits = received - at > CCmd::HeaderSize;
        const unsigned long field = headerFits ? lengthField(packet) : 0;
        // Later packets carry their data from byte 28 with no result byte, hence 10 rather than
        // 11. When field is below 10, the wrapped value is rejected by the test below before it is
        // used.
        const unsigned long length = field - 10;
        if (!headerFits || field < 10 || n + length >= received
            || length > received - at - CCmd::HeaderSize) {
            VONU_LOG_ERROR("recv data size is greater then buff size.");
            return false;
        }
        std::memcpy(m_pMultiBuffer.get() + n, packet + CCmd::HeaderSize, length);
        n += length;
        // A packet without 0x71 at its byte 18 ends the reply.
        if (packet[18] != kMoreFollows)
            break;
    }
    return true;
}

} // namespace NPA
