#pragma once

#include <string>

// printf-style formatting into a std::string; a null format gives "".
std::string formatString(const char *format, ...) __attribute__((format(printf, 1, 2)));
