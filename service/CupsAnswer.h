#pragma once

#include <QString>

#include <cstddef>
#include <sys/types.h>

typedef struct _ipp_s ipp_t;

// Decoding of the scheduler's IPP answers, one way for every source: the
// connection passes a reader that refills a block from the socket, tests and
// the fuzz entry a reader over bytes in memory.
namespace CupsAnswer {

// More than any listing of a few hundred queues; the rest is not read.
constexpr size_t kMaxBytes = 4u << 20;

// Hands out length bytes into buffer, fewer only where the bytes end: the
// count, -1 on failure (libcups's ipp_iocb_t).
using Reader = ssize_t (*)(void *context, unsigned char *buffer, size_t length);

// The IPP message read through reader, at most maxBytes of it; nullptr with
// why when the bytes are no whole IPP message. The caller frees the answer
// with ippDelete.
ipp_t *decode(Reader reader, void *context, QString &why, size_t maxBytes = kMaxBytes);

// The same over bytes in memory.
ipp_t *decode(const unsigned char *data, size_t size, QString &why);

} // namespace CupsAnswer
