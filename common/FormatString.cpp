#include "FormatString.h"

#include <cstdarg>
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
    if (needed < 0 || needed + 1 <= 0) {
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
