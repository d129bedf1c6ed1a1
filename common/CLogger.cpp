/*
 * Puts the Logger behind a C interface with an opaque handle: CLogger_create builds a Logger,
 * CLogger_log formats the printf arguments into a fixed buffer and passes the text on, and
 * CLogger_destroy frees it.
 */
#include "CLogger.h"

#include "Logger.h"

#include <cstdarg>
#include <cstdio>
#include <new>

struct CLoggerHandle
{
    Logger logger;
    CLoggerHandle(ModuleName module, LogLevel level, bool console)
        : logger(module, level, console, 5, 5, true)
    {
    }
};

namespace {

LogLevel clampLevel(int level)
{
    return (level >= INFO && level <= ERROR) ? static_cast<LogLevel>(level) : DEBUG;
}

} // namespace

CLoggerHandle *CLogger_create(int module, int level, int console)
{
    // Module numbers outside 1 to 6 become PrintDriver; a throwing construction gives a null
    // handle, which every other call accepts.
    const ModuleName m = (module >= 1 && module <= 6) ? static_cast<ModuleName>(module) : PrintDriver;
    try {
        return new CLoggerHandle(m, clampLevel(level), console != 0);
    } catch (...) {
        return nullptr;
    }
}

void CLogger_destroy(CLoggerHandle *handle)
{
    delete handle;
}

void CLogger_setConsoleOutput(CLoggerHandle *handle, int enable)
{
    if (handle)
        handle->logger.setConsoleOutput(enable != 0);
}

void CLogger_log(CLoggerHandle *handle, int level, const char *file, int line, const char *function,
                 const char *format, ...)
{
    if (!handle || !format)
        return;
    char buffer[4096] = {};
    va_list args;
    va_start(args, format);
    // At most 4095 bytes with the terminating zero: 4094 characters reach the log.
    const int n = std::vsnprintf(buffer, 4095, format, args);
    va_end(args);
    // Longer text is logged cut short; only a formatting failure drops the entry.
    if (n < 0)
        return;
    handle->logger.log(clampLevel(level), buffer, file, line, function);
}
