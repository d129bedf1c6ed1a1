// Fuzz entry for the KTRW status item decoder. Input: the buffer as the
// decoder gets it (7-byte prefix included).

#include "UtilPrinterStatus.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::unique_ptr<unsigned char[]> buf(new unsigned char[size ? size : 1]);
    std::memcpy(buf.get(), data, size);
    UtilPrinterStatus decoder;
    if (decoder.parseRecvBuf_Tamsu(buf.get(), size))
        (void)decoder.makePrinterState_Tamsu();
    return 0;
}
