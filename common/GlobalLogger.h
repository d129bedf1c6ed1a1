#pragma once

#include "FormatString.h"
#include "Logger.h"

#include <memory>

// The program's Logger; every log call goes through it.
extern std::shared_ptr<Logger> globalLogger;

// Static initialiser of a program: sets globalLogger before main runs.
// Usage in main.cpp: static GlobalLoggerInit s_loggerInit(MonitorService);
struct GlobalLoggerInit
{
    explicit GlobalLoggerInit(ModuleName module);
};

// Early in main: when the log folder exists, replace globalLogger with a fresh
// Logger of the same module. Returns -1 (after reporting on stderr) when
// making it fails, 0 otherwise.
int initGlobalLogger(ModuleName module);

#define VONU_LOG(level, ...)                                                                    \
    do {                                                                                        \
        if (globalLogger)                                                                       \
            globalLogger->log((level), formatString(__VA_ARGS__), __FILE__, __LINE__, __func__); \
    } while (0)

#define VONU_LOG_DEBUG(...) VONU_LOG(DEBUG, __VA_ARGS__)
#define VONU_LOG_INFO(...) VONU_LOG(INFO, __VA_ARGS__)
#define VONU_LOG_ERROR(...) VONU_LOG(ERROR, __VA_ARGS__)
