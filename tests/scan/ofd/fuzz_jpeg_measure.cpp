// Fuzz entry for the JPEG measure of the OFD writer: the bytes go in as a
// page image held in memory.

#include "ofd.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // An exact-size copy, so that any read past the end is caught.
    std::vector<unsigned char> bytes(data, data + size);
    ofd::ofd_docinfo info{300, 210, 297, "fuzz", "1"};
    ofd::ofd_context ctx = ofd::init_context(&info, nullptr);
    ofd::add_jpeg_buffer(ctx, bytes.data(), static_cast<unsigned>(bytes.size()));
    ofd::destory_context(ctx);
    return 0;
}
