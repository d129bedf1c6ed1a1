#pragma once

// Plain function interface to the Logger, for callers that do not use the class.
#ifdef __cplusplus
extern "C" {
#endif

typedef struct CLoggerHandle CLoggerHandle;

CLoggerHandle *CLogger_create(int module, int level, int console);
void CLogger_destroy(CLoggerHandle *handle);
void CLogger_setConsoleOutput(CLoggerHandle *handle, int enable);
void CLogger_log(CLoggerHandle *handle, int level, const char *file, int line, const char *function,
                 const char *format, ...) __attribute__((format(printf, 6, 7)));

#ifdef __cplusplus
}
#endif
