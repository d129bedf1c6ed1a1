// Fuzz entry for the KTRW reply check and its data readers.
// Input: one selector byte, then the reply as received. With bit 0 set the
// request's SN and a matching CRC are written into the reply first, so the
// fuzzer gets past the checks it cannot guess.

#include "NpaCmd.h"
#include "NpaCrc.h"
#include "NpaParse.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Touches every byte handed out.
void touch(const unsigned char *out, unsigned long n)
{
    volatile unsigned char sum = 0;
    for (unsigned long i = 0; i < n; ++i)
        sum = static_cast<unsigned char>(sum + out[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool seal = data[0] & 1;
    const std::size_t len = size - 1;

    NPA::CCmd cmd(512);
    cmd.GenerateCmd(1, 0, 5, 1);
    cmd.SetCmdLength();
    cmd.SetCmdCRC();

    NPA::CParse parse(cmd, len);
    unsigned char *reply = parse.GetBuffer();
    std::memcpy(reply, data + 1, len);
    if (seal && len > 12) {
        std::memcpy(reply + 8, cmd.GetSN(), 4);
        NPA::GetCRC(reply + 8, (len < 255 ? len : 255) - 8, reply + 4);
    }
    parse.CheckResult(len);
    unsigned char *out = nullptr;
    unsigned long n = 0;
    if (parse.GetData(out, n))
        touch(out, n);
    // Called directly too, whatever byte 18 says.
    if (parse.GetDataForMutil(out, n))
        touch(out, n);
    return 0;
}
