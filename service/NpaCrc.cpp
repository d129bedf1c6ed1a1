/*
 * Table-driven reflected CRC-32 that starts from all ones and inverts the result. For example, the
 * nine bytes "123456789" give 0xCBF43926, stored as CB F4 39 26.
 */
#include "NpaCrc.h"

namespace NPA {

void GetCRC(unsigned char *data, unsigned long n, unsigned char *out)
{
    std::uint32_t crc = 0;
    if (data && n > 0) {
        crc = 0xFFFFFFFFu;
        for (unsigned long i = 0; i < n; ++i)
            crc = crc32_tab[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
        crc ^= 0xFFFFFFFFu;
    }
    out[0] = static_cast<unsigned char>(crc >> 24);
    out[1] = static_cast<unsigned char>(crc >> 16);
    out[2] = static_cast<unsigned char>(crc >> 8);
    out[3] = static_cast<unsigned char>(crc);
}

} // namespace NPA
