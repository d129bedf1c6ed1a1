#pragma once

#include <functional>

namespace ImageHelper {

// Splits a range of rows (or of any independent items) over Qt's global
// thread pool and the calling thread. The size of the pool sets how many
// threads take part; every item is done by exactly one call of the function,
// so work whose items do not depend on each other gives the same result on
// any number of threads. Sums must be integers or be added up per item in a
// fixed order by the caller.
class RowPool
{
public:
    // Threads that take part: the pool's maximum, at least 1.
    static int threads();

    // Calls fn(begin, end) on consecutive slices of [0, count), each at least
    // minItems long (except when count is smaller), until every item is done.
    static void run(int count, int minItems, const std::function<void(int begin, int end)>& fn);
};

} // namespace ImageHelper
