#pragma once

#include <cstddef>

// One run of printer error/warning codes (both ends included) and the error
// row they show.
struct stErrorCodeRange
{
    unsigned long first;
    unsigned long last;
    int value;
};

// The codes every program of the suite knows. A program's GetErrorStatusEnum
// looks here, after any codes of its own.
extern const stErrorCodeRange c_stErrorCodeRanges[];
extern const std::size_t c_iErrorCodeRangeCount;

// The row of code in table, or -1 when no range holds it. The whole 64-bit
// value is compared, so nothing above 0xFFFF matches.
int FindErrorCodeRange(const stErrorCodeRange *table, std::size_t count, unsigned long code);
