#include "FormatString.h"

#include <cstdarg>
#include <climits>
#include <cstdio>
#include <vector>

std::string formatString(const char *format, ...)
{
    if (!format)
        return std::string();

    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative length is an encoding error; INT_MAX leaves no room for the zero.
    if (needed < 0 || needed == INT_MAX) {
        va_end(args);
        return std::string();
    }

    std::vector<char> buffer(static_cast<size_t>(needed) + 1, '\0');
    const int written = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    if (written < 0)
        return std::string();
    // Up to the first zero byte: "%c" with 0 cuts the text there.
    return std::string(buffer.data());
}
