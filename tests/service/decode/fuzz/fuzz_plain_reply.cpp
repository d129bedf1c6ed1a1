// Fuzz entry for the plain and Tovrel status reply decoder.
// Input: one selector byte (bit 0: Tovrel layout), then the buffer as the
// decoder gets it (7-byte prefix included).

#include "UtilPrinterStatus.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool tovrel = data[0] & 1;
    const std::size_t len = size - 1;
    // Exactly len bytes, so a read past the end is caught.
    std::unique_ptr<unsigned char[]> buf(new unsigned char[len ? len : 1]);
    std::memcpy(buf.get(), data + 1, len);
    UtilPrinterStatus decoder;
    if (decoder.parseRecvBuf(buf.get(), len, tovrel))
        (void)decoder.makePrinterState();
    return 0;
}
