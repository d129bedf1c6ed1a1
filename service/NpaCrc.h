#pragma once

#include <array>
#include <cstdint>

namespace NPA {

constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table {};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

// CRC-32 of IEEE 802.3 / zlib (reflected polynomial 0xEDB88320).
inline constexpr std::array<std::uint32_t, 256> crc32_tab = MakeCrcTable();

// CRC-32 of n bytes, stored big-endian into out[0..3]; n = 0 gives 0.
void GetCRC(unsigned char *data, unsigned long n, unsigned char *out);

} // namespace NPA
