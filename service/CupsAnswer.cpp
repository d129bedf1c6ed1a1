/*
 * Decodes one IPP message through a caller's reader. Every read goes through readCapped, which
 * counts the bytes handed out and refuses any read that would pass the cap. The in-memory overload
 * wraps its bytes in a Memory reader and takes the default cap of kMaxBytes.
 */
#include "CupsAnswer.h"

#include <cups/ipp.h>

#include <algorithm>
#include <cstring>

namespace {

// Counts what the reader hands out and stops it at the cap.
struct Capped
{
    CupsAnswer::Reader reader;
    void *context;
    size_t max;
    size_t total;
    bool overrun;
};

ssize_t readCapped(void *context, ipp_uchar_t *buffer, size_t length)
{
    auto *capped = static_cast<Capped *>(context);
    // The request is refused before reading. With max 100 and total 90, a request for 16 bytes
    // fails even if fewer would arrive, and the overrun flag later tells decode why.
    if (length > capped->max - capped->total) {
        capped->overrun = true;
        return -1;
    }
    const ssize_t n = capped->reader(capped->context, buffer, length);
    if (n > 0)
        capped->total += size_t(n);
    return n;
}

struct Memory
{
    const unsigned char *data;
    size_t size;
    size_t at;
};

ssize_t readMemory(void *context, unsigned char *buffer, size_t length)
{
    auto *memory = static_cast<Memory *>(context);
    const size_t n = std::min(length, memory->size - memory->at);
    if (n > 0)
        std::memcpy(buffer, memory->data + memory->at, n);
    memory->at += n;
    return ssize_t(n);
}

} // namespace

namespace CupsAnswer {

ipp_t *decode(Reader reader, void *context, QString &why, size_t maxBytes)
{
    Capped capped{reader, context, maxBytes, 0, false};
    ipp_t *response = ippNew();
    // blocking: libcups asks the reader again until a field is complete.
    if (ippReadIO(&capped, readCapped, 1, nullptr, response) != IPP_STATE_DATA) {
        ippDelete(response);
        // overrun separates a cap hit from bytes that end early or do not parse.
        why = capped.overrun ? QStringLiteral("an answer larger than %1 bytes").arg(maxBytes)
                             : QStringLiteral("an answer that is no IPP message");
        return nullptr;
    }
    return response;
}

ipp_t *decode(const unsigned char *data, size_t size, QString &why)
{
    Memory memory{data, size, 0};
    return decode(readMemory, &memory, why);
}

} // namespace CupsAnswer
